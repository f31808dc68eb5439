/*
 * Smooths a stream of points by tracking their smoothed rate of change first and letting its
 * length set how closely the output follows.
 */
#include "pointer/one_euro_filter.h"

#include <cmath>

namespace {

constexpr double kPi = 3.14159265358979323846;

// The weight of the new value in a first-order low-pass of `cutoff` Hz over `seconds`.
double Alpha(double cutoff, double seconds) {
  // With 1 Hz and 0.01 s, r is about 0.063 and the weight about 0.059.
  const double r = 2 * kPi * cutoff * seconds;
  return r / (r + 1);
}

double Toward(double from, double to, double alpha) { return from + alpha * (to - from); }

}  // namespace

OneEuroFilter::Point OneEuroFilter::Filter(Point raw, double seconds) {
  if (!started_) {
    started_ = true;
    raw_ = smooth_ = raw;
    rate_ = {0, 0};
    speed_ = 0;
    return raw;
  }
  if (!(seconds > 0)) return smooth_;
  const double rateAlpha = Alpha(kRateCutoff, seconds);
  rate_ = {Toward(rate_.x, (raw.x - raw_.x) / seconds, rateAlpha),
           Toward(rate_.y, (raw.y - raw_.y) / seconds, rateAlpha)};
  // Replaced only after the rate has used the previous point.
  raw_ = raw;
  speed_ = std::hypot(rate_.x, rate_.y);
  // Tested after the rate, so speed() works even without smoothing.
  if (!(minCutoff_ > 0)) {
    smooth_ = raw;
    return smooth_;
  }
  const double alpha = Alpha(minCutoff_ + beta_ * speed_, seconds);
  smooth_ = {Toward(smooth_.x, raw.x, alpha), Toward(smooth_.y, raw.y, alpha)};
  return smooth_;
}
