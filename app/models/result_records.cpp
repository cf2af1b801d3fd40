#include "models/result_records.h"

namespace vusk {

std::string UnlockResult::textForm(const UnlockResult& r) {
  return "UnlockResult(" + std::string(enumName(r.service)) + ", " +
         std::string(enumName(r.status)) + ", region=" + r.region.value_or("null") +
         ", reason=" + (r.reason ? std::string(enumName(*r.reason)) : std::string("null")) +
         ", detail=" + r.detail.value_or("null") + ")";
}

}  // namespace vusk
