#pragma once
// How a calculated figure is held against an acceptance limit of a bioequivalence verdict: the
// IVRT interval in per cent against 75 and 133.33, the IVPT point estimate and 90% interval
// against 0.8 and 1.25. Both calculations decide with these two functions and nothing else.
//
// Why a tolerance: the figures are computed in double arithmetic, so data that lie exactly on a
// limit come out a little to either side of it. Test cells releasing 6, 7.5, 9, 11, 13.3 and 14
// times the square root of time against six reference cells releasing 10 times it, sampled at
// 0.5, 1, 2, 4 and 6 h, have the interval [75 %, 133 %]; computed, its lower end is
// 74.99999999999993 %. Compared exactly, such data pass or fail by the order of a few additions.
// A figure whose distance from the limit is no more than kLimitRoundingTolerance × limit therefore
// counts as on the limit, and the limits are inclusive.
//
// Why 1e-12, relative (about 4500 times the relative spacing of doubles, 2.2e-16):
// - far above rounding. Each figure is a short chain of double operations (1.1e-16 each), but an
//   IVRT slope subtracts nearly equal sums (n·Sxy − Sx·Sy over n·Sxx − Sx²), which magnifies the
//   rounding by n·Sxx / (n·Sxx − Sx²). Slope ratios that are exactly 0.75 or 1.3333 in real
//   arithmetic, fitted over usual sampling times (0.5 to 6 h), land within 1.3e-14 of the limit,
//   within 6.1e-14 when the lag is up to ten times the slope, and within 4.6e-13 for late times
//   only (2 to 6 h) with such a lag (random designs, 100 000 each). The IVPT ratios are
//   exponentials of differences of mean logs: their relative error is a few units of 1.1e-16 times
//   the size of the logs, below 1e-14 for any measured value (4e-15 over values from 1e-3 to 1e6).
// - far below meaning. 1e-12 of 75 % is 7.5e-11 %; the figures are shown with 2 decimals (IVRT
//   per cent) or at most 10 (IVPT), and the measurements behind them carry 3 to 6 significant
//   digits. A figure counted as on the limit also reads as the limit at every offered number of
//   decimals (up to 10), so the figure shown beside a verdict agrees with it.
//
// Only these limits use the tolerance. Thresholds that choose a method (the IVPT sWR of 0.294) and
// the sign test of the reference-scaled bound (ub <= 0) stay exact comparisons.
// The page marks the shown figures with the same rule (ui/src/utils/acceptanceLimits.ts).
namespace orlune::stats {

// Relative distance from a limit that is taken as rounding.
inline constexpr double kLimitRoundingTolerance = 1e-12;

// value >= lower, where a value below a positive limit by no more than the tolerance counts as
// on it. NaN never meets a limit.
constexpr bool meets_lower_limit(double value, double lower) {
    return value >= lower || lower - value <= kLimitRoundingTolerance * lower;
}

// value <= upper, where a value above a positive limit by no more than the tolerance counts as
// on it. NaN never meets a limit.
constexpr bool meets_upper_limit(double value, double upper) {
    return value <= upper || value - upper <= kLimitRoundingTolerance * upper;
}

}  // namespace orlune::stats
