/*
 * Solves the damped spring equation in closed form, so position and speed at any time come
 * straight from t, without stepping frame by frame. The constructor sorts the spring into one of
 * three cases by its discriminant and fits two constants to the starting offset and speed; the
 * other methods then evaluate the formula of that case. Offsets are measured from the target,
 * which is added back only in position().
 */
#include "ui_kit/motion/spring.h"

#include <cmath>
#include <numbers>

namespace vusk::ui {

SpringParams springFromDurationAndBounce(std::chrono::milliseconds duration, double bounce) {
  const double t = std::chrono::duration<double>(duration).count();
  SpringParams p;
  p.mass = 1;
  p.stiffness = t > 0 ? (2 * std::numbers::pi) * (2 * std::numbers::pi) / (t * t) : 0;
  // Bounce 0.18 over 260 ms gives f = 0.82, a stiffness of about 584 and a damping of about 39.6.
  const double f = bounce > 0 ? 1 - bounce : 1 / (1 + bounce);
  p.damping = f * 2 * std::sqrt(p.stiffness);
  return p;
}

const SpringParams& itemSpring() {
  static const SpringParams s = springFromDurationAndBounce(std::chrono::milliseconds(260), 0.18);
  return s;
}

const SpringParams& settleSpring() {
  static const SpringParams s = springFromDurationAndBounce(std::chrono::milliseconds(400), 0.15);
  return s;
}

SpringSimulation::SpringSimulation(const SpringParams& spring, double from, double to,
                                   double velocity)
    : to_(to) {
  const double m = spring.mass > 0 ? spring.mass : 1;
  const double c = spring.damping;
  const double k = spring.stiffness;
  const double x0 = from - to;
  // The sign picks the case: positive gives two real roots, negative a complex pair and so an
  // oscillation.
  const double disc = c * c - 4 * m * k;
  // Bounce 0 gives a discriminant of rounding noise: treat it as the critical case.
  if (std::abs(disc) <= 1e-9 * std::max(1.0, 4 * m * k)) {
    kind_ = Kind::critical;
    r1_ = -c / (2 * m);
    c1_ = x0;
    c2_ = velocity - r1_ * x0;
  } else if (disc > 0) {
    kind_ = Kind::over;
    r1_ = (-c - std::sqrt(disc)) / (2 * m);
    r2_ = (-c + std::sqrt(disc)) / (2 * m);
    // Solves c1 + c2 = x0 and r1 × c1 + r2 × c2 = velocity, the conditions at t = 0.
    c2_ = (velocity - r1_ * x0) / (r2_ - r1_);
    c1_ = x0 - c2_;
  } else {
    kind_ = Kind::under;
    r1_ = -c / (2 * m);
    r2_ = std::sqrt(-disc) / (2 * m);
    c1_ = x0;
    c2_ = (velocity - r1_ * x0) / r2_;
  }
}

double SpringSimulation::offset(double t) const {
  switch (kind_) {
    case Kind::critical:
      return (c1_ + c2_ * t) * std::exp(r1_ * t);
    case Kind::over:
      return c1_ * std::exp(r1_ * t) + c2_ * std::exp(r2_ * t);
    case Kind::under:
      return std::exp(r1_ * t) * (c1_ * std::cos(r2_ * t) + c2_ * std::sin(r2_ * t));
  }
  return 0;
}

double SpringSimulation::position(double t) const { return to_ + offset(t); }

double SpringSimulation::velocity(double t) const {
  switch (kind_) {
    case Kind::critical: {
      const double e = std::exp(r1_ * t);
      return r1_ * (c1_ + c2_ * t) * e + c2_ * e;
    }
    case Kind::over:
      return c1_ * r1_ * std::exp(r1_ * t) + c2_ * r2_ * std::exp(r2_ * t);
    case Kind::under: {
      const double e = std::exp(r1_ * t);
      const double cs = std::cos(r2_ * t), sn = std::sin(r2_ * t);
      return e * ((c2_ * r2_ + c1_ * r1_) * cs + (c2_ * r1_ - c1_ * r2_) * sn);
    }
  }
  return 0;
}

bool SpringSimulation::isDone(double t) const {
  // Both limits are needed: an under-damped spring passes through its target at speed, where the
  // offset alone would look finished.
  return std::abs(offset(t)) < kSpringRestDistance && std::abs(velocity(t)) < kSpringRestVelocity;
}

}  // namespace vusk::ui
