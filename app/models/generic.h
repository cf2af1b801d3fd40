#pragma once

// Generic result, pair and triple records. Their type arguments are part of their type, so two
// records holding equal values under different type arguments are never equal (valueEquals).

#include <string>

#include "models/enums.h"
#include "models/record.h"

namespace vusk {

template <class T>
struct Result {
  T data{};
  ResultType type = ResultType::success;
  std::string message;

  static std::string typeName() { return "Result<" + typeNameOf<T>() + ">"; }
  static constexpr auto fields() {
    return std::tuple{field("data", &Result::data), field("type", &Result::type),
                      field("message", &Result::message)};
  }
};

template <class A, class B>
struct VM2 {
  A a{};
  B b{};
  static std::string typeName() { return "VM2<" + typeNameOf<A>() + ", " + typeNameOf<B>() + ">"; }
  static constexpr auto fields() { return std::tuple{field("a", &VM2::a), field("b", &VM2::b)}; }
};

template <class A, class B, class C>
struct VM3 {
  A a{};
  B b{};
  C c{};
  static std::string typeName() {
    return "VM3<" + typeNameOf<A>() + ", " + typeNameOf<B>() + ", " + typeNameOf<C>() + ">";
  }
  static constexpr auto fields() {
    return std::tuple{field("a", &VM3::a), field("b", &VM3::b), field("c", &VM3::c)};
  }
};

}  // namespace vusk
