/*
 * Builds the five explained steps of a finished result, along with the texts that describe the
 * scale choice and the verdict. Every number goes through number(), so a non-finite value becomes
 * null. The comparison signs in the texts come from the reference-scaled flag and from
 * is_equivalent.
 */
#include "pbe/steps.hpp"

#include <cmath>

#include "pbe/calculator.hpp"
#include "pbe/number_text.hpp"

namespace orlune::pbe {
namespace {

// A step result number: null when it is not finite.
Json number(double x) { return std::isfinite(x) ? Json(x) : Json(nullptr); }

}  // namespace

std::string scale_description(double sigma_r, bool reference_scaled) {
    // The sign follows the flag, not sigma_r itself. A sigma_r of 0.1000001 with the flag set
    // reads "σR = 0.100000 > 0.1".
    return "σR = " + fixed6(sigma_r) + (reference_scaled ? " > " : " ≤ ") + "0.1";
}

std::string decision_description(const std::string& scale_type, double heta) {
    // A NaN heta fails is_equivalent and so reads as "> 0", with fixed6 printing "NaN".
    return "使用" + scale_type + "标度, Hη = " + fixed6(heta) + (is_equivalent(heta) ? " ≤ " : " > ") + "0";
}

std::vector<PbeStep> explained_steps(const PbeResult& r, double heta) {
    std::vector<PbeStep> steps;
    steps.push_back({1,
                     "数据预处理",
                     "对原始测量值进行ln对数转换",
                     {{"参比制剂原始均值", number(r.refOrigMean)},
                      {"参比制剂ln均值", number(r.refLnMean)},
                      {"受试制剂原始均值", number(r.testOrigMean)},
                      {"受试制剂ln均值", number(r.testLnMean)}}});
    steps.push_back({2,
                     "计算MSB和MSW",
                     "基于ln转换后数据计算组间和组内均方",
                     {{"MSBR", number(r.MSBR)}, {"MSWR", number(r.MSWR)}, {"MSBT", number(r.MSBT)}, {"MSWT", number(r.MSWT)}}});
    steps.push_back({3,
                     "计算σR和σT",
                     scale_description(r.sigmaR, r.scaleType == "Reference"),
                     {{"sigmaR", number(r.sigmaR)}, {"sigmaT", number(r.sigmaT)}, {"标度类型", Json(r.scaleType)}}});
    // Step 4 always shows the constant θP×σT0², whichever scale was chosen. Its Delta is taken
    // from intermediateRef.
    steps.push_back({4,
                     "计算线性点估计和置信区间",
                     "计算Reference-scaled和Constant-scaled两种标度下的结果",
                     {{"Delta", number(r.intermediateRef.delta)},
                      {"EqR (Reference-scaled)", number(r.EqR)},
                      {"UqR", number(r.UqR)},
                      {"HetaR", number(r.HetaR)},
                      {"EqT (Constant-scaled)", number(r.EqT)},
                      {"UqT", number(r.UqT)},
                      {"HetaT", number(r.HetaT)},
                      {"θP×σT0²", number(kThetaPSigmaT0Sq)}}});
    steps.push_back({5,
                     "等效性判定",
                     decision_description(r.scaleType, heta),
                     {{"判定结果", Json(r.isEquivalent ? "生物等效" : "不满足生物等效")}}});
    return steps;
}

}  // namespace orlune::pbe
