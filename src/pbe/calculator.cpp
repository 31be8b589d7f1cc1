/*
 * Computes the population bioequivalence verdict from staged measurements of a reference and a
 * test product. calculate_pbe_core first checks the declared counts for zero and overflow and
 * log-transforms both data sets. It then checks that each data set matches the declared batches,
 * containers and stages before any mean square is formed. From the mean squares it derives total
 * standard deviations, chooses reference or constant scaling, builds point estimates E, confidence
 * limits H and squared distances U for both criteria, and decides on the chosen upper bound. Every
 * failure returns as a text with no result.
 */
#include "pbe/calculator.hpp"

#include <cmath>
#include <cstdint>
#include <limits>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "pbe/mean_squares.hpp"
#include "pbe/steps.hpp"
#include "stats/quantiles.hpp"

namespace orlune::pbe {
namespace {

// Stands in for the t quantile when df_t has no degrees of freedom, so HD, the U sums and both
// bounds become NaN.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// An empty list gives 0/0, which is NaN.
double mean(const std::vector<double>& xs) {
    double sum = 0.0;
    for (double x : xs) sum += x;
    return sum / static_cast<double>(xs.size());
}

// calculate_pbe_core reaches this only after check_design_matches found the declared number of
// batches, at least one, so the data are not empty there.
double mean_measurement(const std::vector<PbeMeasurement>& data) {
    double sum = 0.0;
    for (const PbeMeasurement& m : data) sum += m.measurement;
    return sum / static_cast<double>(data.size());
}

// Upper or lower limit of one variance component: df * E / q, or 0 without degrees of freedom
// or without a positive quantile. Howe's method for the linearised criterion, with the terms of
// the FDA draft guidance on budesonide inhalation suspension (September 2012).
double limit(double df, double e, double q) { return (df > 0 && q > 0) ? (df * e) / q : 0.0; }

// Zero degrees of freedom, as df2 and df4 have with a single stage, give 0, which limit then turns
// into a limit of 0.
double chi_sq(double p, double df) { return df > 0 ? stats::chi_squared_quantile(p, df) : 0.0; }

double sq(double x) { return x * x; }

}  // namespace

// Each declared count must be above zero, and the first zero in list order is reported. Then the
// batch × sample products, their total and (stages − 1) times each product must fit in 64 bits,
// because calculate_pbe_core later forms these counts without checking.
std::optional<std::string> check_declared_counts(const PbeInputData& in) {
    const struct {
        std::uint64_t value;
        const char* label;
    } counts[] = {
        {in.stage_count, "阶段数"},
        {in.reference_batch_count, "参比制剂批次数"},
        {in.test_batch_count, "受试制剂批次数"},
        {in.reference_samples_per_batch, "参比制剂每批样本数"},
        {in.test_samples_per_batch, "受试制剂每批样本数"},
    };
    for (const auto& c : counts)
        if (c.value == 0) return std::string(c.label) + "必须大于0";

    std::uint64_t n_ref = 0, n_test = 0, total = 0, within_ref = 0, within_test = 0;
    // This cannot wrap, because stage_count 0 was refused above.
    const std::uint64_t s1 = in.stage_count - 1;
    if (__builtin_mul_overflow(in.reference_batch_count, in.reference_samples_per_batch, &n_ref) ||
        __builtin_mul_overflow(in.test_batch_count, in.test_samples_per_batch, &n_test) ||
        __builtin_add_overflow(n_ref, n_test, &total) || __builtin_mul_overflow(s1, n_ref, &within_ref) ||
        __builtin_mul_overflow(s1, n_test, &within_test))
        return std::string("阶段数、批次数与每批样本数过大，超出支持范围");
    return std::nullopt;
}

// Groups rows by batch, and by container within a batch, using pointers into the rows rather than
// copies. The checks then run coarse to fine: batch count, distinct stages overall, containers per
// batch, and per container its measurement count and duplicates. Together they mean each container
// holds every stage exactly once, since its `stages` distinct names come from a set of that size.
// The first mismatch is returned as text.
std::optional<std::string> check_design_matches(const std::vector<PbeMeasurement>& data, const std::string& product,
                                                std::uint64_t stages, std::uint64_t batches,
                                                std::uint64_t samples_per_batch) {
    // Batches, then their containers, then each container's stages, in the order first seen.
    struct Container {
        std::int32_t id;
        std::vector<const std::string*> stages;
    };
    // `name` points at the first row's batch string, and `index` maps a container id to its slot
    // in `containers`.
    struct Batch {
        const std::string* name;
        std::vector<Container> containers;
        std::unordered_map<std::int32_t, std::size_t> index;
    };
    std::vector<Batch> found;
    std::unordered_map<std::string_view, std::size_t> batch_index;
    std::unordered_set<std::string_view> stage_set;
    for (const PbeMeasurement& m : data) {
        // try_emplace keeps the first index for a batch name, so batches stay in first-seen order;
        // the string_view keys point into `data`, which outlives these maps.
        auto [b, new_batch] = batch_index.try_emplace(m.batch, found.size());
        if (new_batch) found.push_back({&m.batch, {}, {}});
        Batch& batch = found[b->second];
        // Container ids are looked up per batch, so the same id in two batches counts as two
        // containers.
        auto [c, new_container] = batch.index.try_emplace(m.container, batch.containers.size());
        if (new_container) batch.containers.push_back({m.container, {}});
        batch.containers[c->second].stages.push_back(&m.stage);
        stage_set.insert(m.stage);
    }

    const std::string lead = product + "的数据与声明的设计不符：";
    const std::string remedy = "；请检查文件中的批次、容器和阶段列";
    if (found.size() != batches)
        return lead + "声明 " + std::to_string(batches) + " 个批次，数据中有 " + std::to_string(found.size()) + " 个批次" + remedy;
    if (stage_set.size() != stages)
        return lead + "声明 " + std::to_string(stages) + " 个阶段，数据中有 " + std::to_string(stage_set.size()) + " 个阶段" +
               remedy;
    for (const Batch& batch : found) {
        if (batch.containers.size() != samples_per_batch)
            return lead + "声明每批 " + std::to_string(samples_per_batch) + " 个容器，批次 " + *batch.name + " 中有 " +
                   std::to_string(batch.containers.size()) + " 个容器" + remedy;
    }
    for (const Batch& batch : found) {
        for (const Container& c : batch.containers) {
            const std::string where = "批次 " + *batch.name + " 的容器 " + std::to_string(c.id);
            if (c.stages.size() != stages)
                return lead + "声明 " + std::to_string(stages) + " 个阶段，" + where + " 有 " + std::to_string(c.stages.size()) +
                       " 个测量值；每个容器在每个阶段应各有一个测量值";
            std::unordered_map<std::string_view, std::size_t> per_stage;
            for (const std::string* st : c.stages) {
                // operator[] starts a new stage at 0, so reaching 2 marks that stage's second
                // measurement in this container.
                if (++per_stage[*st] == 2)
                    return lead + where + " 在阶段 " + *st + " 有不止一个测量值；每个容器在每个阶段应各有一个测量值";
            }
        }
    }
    return std::nullopt;
}

PbeOutcome calculate_pbe_core(const PbeInputData& in) {
    if (auto fault = check_declared_counts(in)) return {std::nullopt, *fault};

    // 1. Log transform; a reference value is reported before any test value.
    LnValues ref_ln = ln_transform_positive(in.reference_data);
    if (ref_ln.error) return {std::nullopt, *ref_ln.error};
    LnValues test_ln = ln_transform_positive(in.test_data);
    if (test_ln.error) return {std::nullopt, *test_ln.error};

    // The mean squares divide by the declared counts: data of another shape would give a verdict
    // for a design that was not measured.
    if (auto fault = check_design_matches(in.reference_data, "参比制剂", in.stage_count, in.reference_batch_count,
                                          in.reference_samples_per_batch))
        return {std::nullopt, *fault};
    if (auto fault = check_design_matches(in.test_data, "受试制剂", in.stage_count, in.test_batch_count,
                                          in.test_samples_per_batch))
        return {std::nullopt, *fault};

    PbeResult r;
    // 2. Means.
    r.refOrigMean = mean_measurement(in.reference_data);
    r.refLnMean = mean(ref_ln.values);
    r.testOrigMean = mean_measurement(in.test_data);
    r.testLnMean = mean(test_ln.values);

    // 4. Mean squares from the declared design.
    const std::uint64_t stages = in.stage_count;
    const double S = static_cast<double>(stages);
    const std::uint64_t l_r = in.reference_batch_count, n_r = in.reference_samples_per_batch;
    const std::uint64_t l_t = in.test_batch_count, n_t = in.test_samples_per_batch;
    r.MSBR = between_mean_square(in.reference_data, ref_ln.values, stages, n_r, l_r);
    r.MSWR = within_mean_square(in.reference_data, ref_ln.values, stages, n_r, l_r);
    r.MSBT = between_mean_square(in.test_data, test_ln.values, stages, n_t, l_t);
    r.MSWT = within_mean_square(in.test_data, test_ln.values, stages, n_t, l_t);

    // 5, 6. Total standard deviations and the scale.
    r.sigmaR = std::sqrt(r.MSBR / S + (S - 1) * r.MSWR / S);
    r.sigmaT = std::sqrt(r.MSBT / S + (S - 1) * r.MSWT / S);
    const bool reference_scaled = is_reference_scaled(r.sigmaR);
    r.scaleType = reference_scaled ? "Reference" : "Constant";

    // 7. Point estimates.
    const bool several_stages = stages >= 2;
    const double delta = r.testLnMean - r.refLnMean;
    const double ED = delta * delta;
    const double E1 = r.MSBT / S;
    const double E2 = several_stages ? ((S - 1) * r.MSWT) / S : 0.0;
    const double E3s = (r.MSBR * kMinusOnePlusThetaP) / S;
    const double E4s = several_stages ? ((kMinusOnePlusThetaP * (S - 1)) * r.MSWR) / S : 0.0;
    // The constant criterion enters the reference components with a minus sign, while the scaled
    // one multiplies them by kMinusOnePlusThetaP.
    const double E3c = (-r.MSBR) / S;
    const double E4c = several_stages ? ((-(S - 1)) * r.MSWR) / S : 0.0;

    // 8. Degrees of freedom.
    const std::uint64_t nr_count = l_r * n_r, nt_count = l_t * n_t;
    const double nR = static_cast<double>(nr_count), nT = static_cast<double>(nt_count);
    const double df_t = static_cast<double>(nr_count + nt_count) - 2;
    const double df1 = nT - 1;
    const double df2 = nT * (S - 1);
    const double df3 = nR - 1;
    const double df4 = nR * (S - 1);

    // 9. Quantiles, shared by both criteria.
    const double t = df_t > 0 ? -stats::student_t_quantile(kTProbability, df_t) : kNaN;
    const double q1 = chi_sq(kLowerChiSqProbability, df1);
    const double q2 = chi_sq(kLowerChiSqProbability, df2);
    const double q3 = chi_sq(kUpperChiSqProbability, df3);
    const double q4 = chi_sq(kUpperChiSqProbability, df4);

    // 10. Confidence limits.
    const double se = std::sqrt(r.MSBR / nR / S + r.MSBT / nT / S);
    // The squared mean difference's upper limit widens |delta| by t·se before squaring; for
    // example, delta = −0.05 and t·se = 0.03 give HD = 0.0064 against ED = 0.0025, so UD =
    // 0.0039².
    const double HD = sq(std::fabs(delta) + t * se);
    const double H1 = limit(df1, E1, q1);
    const double H2 = limit(df2, E2, q2);
    const double H3s = limit(df3, E3s, q3);
    // With E3c negative, df3 · E3c / q3 is negative too; limit only refuses df or q that are not
    // positive.
    const double H3c = limit(df3, E3c, q3);
    const double H4s = limit(df4, E4s, q4);
    const double H4c = limit(df4, E4c, q4);

    // 11. U terms.
    const double UD = sq(HD - ED);
    const double U1 = sq(H1 - E1);
    const double U2 = sq(H2 - E2);
    const double U3s = sq(H3s - E3s);
    const double U4s = sq(H4s - E4s);
    const double U3c = sq(H3c - E3c);
    const double U4c = sq(H4c - E4c);

    // 12, 13. Both criteria.
    r.EqR = ED + E1 + E2 + E3s + E4s;
    r.UqR = UD + U1 + U2 + U3s + U4s;
    r.HetaR = r.EqR + std::sqrt(r.UqR);
    r.EqT = ED + E1 + E2 + E3c + E4c - kThetaPSigmaT0Sq;
    r.UqT = UD + U1 + U2 + U3c + U4c;
    r.HetaT = r.EqT + std::sqrt(r.UqT);

    // 14. Decision; a NaN bound is not equivalent.
    r.Eq = reference_scaled ? r.EqR : r.EqT;
    const double heta = reference_scaled ? r.HetaR : r.HetaT;
    r.isEquivalent = is_equivalent(heta);

    // 15. The terms of both criteria.
    r.intermediateRef = {delta, ED, E1, E2, E3s, E4s, 0, 0, HD, H1, H2, H3s, H4s, 0, 0, UD, U1, U2, U3s, U4s, 0, 0};
    r.intermediateCon = {delta, ED, E1, E2, 0, 0, E3c, E4c, HD, H1, H2, 0, 0, H3c, H4c, UD, U1, U2, 0, 0, U3c, U4c};
    r.steps = explained_steps(r, heta);
    return {std::move(r), {}};
}

}  // namespace orlune::pbe
