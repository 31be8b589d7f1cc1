// The `calculate_pbe` command: decoding of both JSON forms with its reasons, the empty-list texts,
// and the reply's keys and their order.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "pbe/command.hpp"
#include "pbe/records_json.hpp"

namespace orlune::pbe {
namespace {

// Outcome of one call, in the same shape whether the command replied or threw, so decode failures
// and calculation refusals are checked the same way.
struct Answer {
    bool ok;
    std::string body;
};

// Runs the command with args as a JSON payload. An InvalidArgs throw becomes ok=false with the
// exception's text as the body, so a test cannot tell which route produced a failure, only its
// text.
Answer call(const std::string& args) {
    try {
        const Reply r = calculate_pbe_command(CommandArgs("calculate_pbe", Payload::json(args)));
        return {r.ok, r.body};
    } catch (const InvalidArgs& e) {
        return {false, e.what()};
    }
}

// Two reference batches, R1 and R2, with two containers each, matching reference_batch_count 2 and
// reference_samples_per_batch 2 in kCounts.
const std::string kRef =
    R"([{"batch":"R1","container":1,"stage":"B","product":"REF","measurement":10.0},)"
    R"({"batch":"R1","container":2,"stage":"B","product":"REF","measurement":11.0},)"
    R"({"batch":"R2","container":1,"stage":"B","product":"REF","measurement":9.5},)"
    R"({"batch":"R2","container":2,"stage":"B","product":"REF","measurement":10.4}])";
// One test batch with two containers, matching test_batch_count 1 and test_samples_per_batch 2.
const std::string kTest =
    R"([{"batch":"T1","container":1,"stage":"B","product":"TEST","measurement":10.2},)"
    R"({"batch":"T1","container":2,"stage":"B","product":"TEST","measurement":10.8}])";
// The five counts as a fragment without braces, so input() can splice it in and a case can append
// a repeated key or pass a different set.
const std::string kCounts =
    R"("stage_count":1,"reference_batch_count":2,"test_batch_count":1,)"
    R"("reference_samples_per_batch":2,"test_samples_per_batch":2)";

// Builds the object form {"input":{reference_data, test_data, counts}}. ref and test are raw JSON
// texts, so a number or a map can stand where a list belongs.
std::string input(const std::string& ref, const std::string& test, const std::string& counts = kCounts) {
    return R"({"input":{"reference_data":)" + ref + R"(,"test_data":)" + test + "," + counts + "}}";
}

// Wraps one measurement text in a one-element list: "m" becomes ["m"].
std::string measurement_list(const std::string& one) { return "[" + one + "]"; }

// Every decode failure must read exactly this prefix followed by the reader's own reason.
const std::string kPrefix = "invalid args `input` for command `calculate_pbe`: ";

TEST(PbeCommand, RejectsUndecodableInputWithTheReadersReason) {
    // Puts one measurement as the whole reference list with kTest as test data, so measurement
    // reasons come from the first reference element.
    auto with_m = [&](const std::string& one) { return input(measurement_list(one), kTest); };
    // The array form of the input needs exactly 7 elements, so 6 reports the expected length and 8
    // reports "fewer elements"; a measurement array needs 5. Container 2147483648 is one past the
    // largest i32, and 2e0 is read as the float 2.0, not an integer.
    const struct {
        std::string args;
        std::string reason;
    } cases[] = {
        {R"({"input":"x"})", "invalid type: string \"x\", expected struct PbeInputData"},
        {R"({"input":null})", "invalid type: null, expected struct PbeInputData"},
        {R"({"other":1})", "command calculate_pbe missing required key input"},
        {R"({"input":{"test_data":[]}})", "missing field `reference_data`"},
        {R"({"input":{"reference_data":[],"test_data":[],"stage_count":1}})", "missing field `reference_batch_count`"},
        {input(kRef, kTest, kCounts + R"(,"stage_count":2)"), "duplicate field `stage_count`"},
        {R"({"input":[[],[],1,1,1,1]})", "invalid length 6, expected struct PbeInputData with 7 elements"},
        {R"({"input":[[],[],1,1,1,1,1,1]})", "invalid length 8, expected fewer elements in array"},
        {input("5", kTest), "invalid type: integer `5`, expected a sequence"},
        {input(kRef, R"({"a":1})"), "invalid type: map, expected a sequence"},
        {with_m(R"(["R1",1,"B","REF"])"), "invalid length 4, expected struct PbeMeasurement with 5 elements"},
        {with_m(R"(["R1",1,"B","REF",2,0])"), "invalid length 6, expected fewer elements in array"},
        {with_m(R"("m")"), "invalid type: string \"m\", expected struct PbeMeasurement"},
        {with_m(R"({"batch":"R1","container":3.0,"stage":"B","product":"REF","measurement":1})"),
         "invalid type: floating point `3.0`, expected i32"},
        {with_m(R"({"batch":"R1","container":2147483648,"stage":"B","product":"REF","measurement":1})"),
         "invalid value: integer `2147483648`, expected i32"},
        {with_m(R"({"batch":1,"container":1,"stage":"B","product":"REF","measurement":1})"),
         "invalid type: integer `1`, expected a string"},
        {with_m(R"({"batch":"R1","container":1,"stage":"B","product":"REF","measurement":"3"})"),
         "invalid type: string \"3\", expected f64"},
        {with_m(R"({"batch":"R1","container":1,"stage":"B","product":"REF"})"), "missing field `measurement`"},
        {with_m(R"({"batch":"R1","container":1,"container":2,"stage":"B","product":"REF","measurement":1})"),
         "duplicate field `container`"},
        {input(kRef, kTest, R"("stage_count":-1,"reference_batch_count":2,"test_batch_count":1,)"
                            R"("reference_samples_per_batch":2,"test_samples_per_batch":2)"),
         "invalid value: integer `-1`, expected u64"},
        {input(kRef, kTest, R"("stage_count":1,"reference_batch_count":2e0,"test_batch_count":1,)"
                            R"("reference_samples_per_batch":2,"test_samples_per_batch":2)"),
         "invalid type: floating point `2.0`, expected u64"},
    };
    // Each case must fail, with the body equal to prefix plus reason; the args text is printed
    // with any mismatch.
    for (const auto& c : cases) {
        const Answer a = call(c.args);
        EXPECT_FALSE(a.ok) << c.args;
        EXPECT_EQ(a.body, kPrefix + c.reason) << c.args;
    }
}

// The reference list is checked first: when both lists are empty, only the reference text appears.
// The test-list text needs a non-empty reference list.
TEST(PbeCommand, EmptyListsAreRejectedInOrder) {
    EXPECT_EQ(call(input("[]", "[]")).body, "参比制剂数据为空");
    EXPECT_EQ(call(input("[]", kTest)).body, "参比制剂数据为空");
    const Answer a = call(input(kRef, "[]"));
    EXPECT_FALSE(a.ok);
    EXPECT_EQ(a.body, "受试制剂数据为空");
    // Counts of 0 decode; the calculation answers them with its own text.
    const Answer zero = call(input(kRef, kTest, R"("stage_count":0,"reference_batch_count":2,"test_batch_count":1,)"
                                                R"("reference_samples_per_batch":2,"test_samples_per_batch":2)"));
    EXPECT_FALSE(zero.ok);
    EXPECT_EQ(zero.body, "阶段数必须大于0");
    // A measurement of -0.0 is refused as not positive, and its text keeps the sign as "-0".
    const Answer negative = call(input(
        R"([{"batch":"R1","container":1,"stage":"B","product":"REF","measurement":-0.0}])", kTest));
    EXPECT_EQ(negative.body, "测量值必须为正数，当前值: -0");
    // The value in plain notation with its shortest digits, never the exact binary expansion.
    const Answer large = call(input(
        R"([{"batch":"R1","container":1,"stage":"B","product":"REF","measurement":-1e23}])", kTest));
    EXPECT_EQ(large.body, "测量值必须为正数，当前值: -100000000000000000000000");
}

// The base reply comes from the object form. Each variant must succeed with a body identical byte
// for byte, which proves the other spellings decode to the same values.
TEST(PbeCommand, BothFormsAndTolerantFieldsDecodeAlike) {
    const Answer base = call(input(kRef, kTest));
    ASSERT_TRUE(base.ok) << base.body;
    // In the array form the order is reference_data, test_data, then the counts as in kCounts
    // (1,2,1,2,2). One list may mix array and object measurements.
    const std::string variants[] = {
        // Array form of the input and of a measurement.
        R"({"input":[)" + kRef + "," +
            R"([["T1",1,"B","TEST",10.2],{"batch":"T1","container":2,"stage":"B","product":"TEST","measurement":10.8}],)" +
            "1,2,1,2,2]}",
        // Extra keys are ignored, wherever they are.
        R"({"input":{"note":"x","reference_data":)" + kRef + R"(,"test_data":)" + kTest + "," + kCounts +
            R"(,"comment":[1,2]},"extra":true})",
        // Stage and product are carried, not read.
        input(kRef, R"([{"batch":"T1","container":1,"stage":"E","product":"x","measurement":10.2,"c":1},)"
                    R"({"batch":"T1","container":2,"stage":"E","product":"y","measurement":10.8}])"),
    };
    for (const auto& v : variants) {
        const Answer a = call(v);
        EXPECT_TRUE(a.ok) << a.body;
        EXPECT_EQ(a.body, base.body) << v;
    }
    // An integer measurement is the same double; container -1 is accepted.
    const Answer a = call(input(R"([{"batch":"R1","container":-1,"stage":"B","product":"REF","measurement":3}])",
                                R"([{"batch":"T1","container":1,"stage":"B","product":"TEST","measurement":3.0}])",
                                R"("stage_count":1,"reference_batch_count":1,"test_batch_count":1,)"
                                R"("reference_samples_per_batch":1,"test_samples_per_batch":1)"));
    ASSERT_TRUE(a.ok) << a.body;
    // With a single reference value of 3, its original-scale mean is that value, so the integer 3
    // must have become 3.0.
    EXPECT_EQ(json::parse(a.body).at("refOrigMean"), 3.0);
}

TEST(PbeCommand, ReplyKeysInOrder) {
    const Answer a = call(input(kRef, kTest));
    ASSERT_TRUE(a.ok) << a.body;
    const Json r = json::parse(a.body);
    // Collects keys in the parsed object's iteration order, which the test compares against a
    // fixed list.
    auto keys = [](const Json& o) {
        std::vector<std::string> k;
        for (auto it = o.begin(); it != o.end(); ++it) k.push_back(it.key());
        return k;
    };
    EXPECT_EQ(keys(r), (std::vector<std::string>{"MSBR", "MSWR", "MSBT", "MSWT", "sigmaR", "sigmaT", "scaleType", "Eq",
                                                 "EqR", "EqT", "HetaR", "HetaT", "isEquivalent", "intermediateRef",
                                                 "intermediateCon", "refLnMean", "testLnMean", "refOrigMean",
                                                 "testOrigMean", "UqR", "UqT", "steps"}));
    // The 22 term names shared, in the same order, by both intermediate objects.
    const std::vector<std::string> terms = {"delta", "ED",  "E1",  "E2",  "E3s", "E4s", "E3c", "E4c",
                                            "HD",    "H1",  "H2",  "H3s", "H4s", "H3c", "H4c", "UD",
                                            "U1",    "U2",  "U3s", "U4s", "U3c", "U4c"};
    EXPECT_EQ(keys(r.at("intermediateRef")), terms);
    EXPECT_EQ(keys(r.at("intermediateCon")), terms);
    // Exactly five steps are expected, each with the same four keys in order.
    ASSERT_EQ(r.at("steps").size(), 5u);
    for (const Json& s : r.at("steps"))
        EXPECT_EQ(keys(s), (std::vector<std::string>{"stepNumber", "name", "description", "results"}));
    // The verdict must be a JSON boolean and stepNumber an integer, not 1 or 3.0.
    EXPECT_TRUE(r.at("isEquivalent").is_boolean());
    EXPECT_TRUE(r.at("steps")[0].at("stepNumber").is_number_integer());
}

// Builds a PbeResult by hand and serialises it. NaN and both infinities must become null at the
// top level, inside a nested object and inside step results, while text results pass through
// unchanged.
TEST(PbeCommand, NonFiniteNumbersAreWrittenAsNull) {
    PbeResult r;
    r.sigmaR = std::numeric_limits<double>::quiet_NaN();
    r.HetaT = std::numeric_limits<double>::infinity();
    r.intermediateCon.UD = -std::numeric_limits<double>::infinity();
    r.steps.push_back({3, "n", "d", {{"sigmaR", Json(r.sigmaR)}, {"标度类型", Json("Constant")}}});
    const Json back = json::parse(result_json(r));
    EXPECT_TRUE(back.at("sigmaR").is_null());
    EXPECT_TRUE(back.at("HetaT").is_null());
    EXPECT_TRUE(back.at("intermediateCon").at("UD").is_null());
    EXPECT_TRUE(back.at("steps")[0].at("results").at("sigmaR").is_null());
    EXPECT_EQ(back.at("steps")[0].at("results").at("标度类型"), "Constant");
    // A whole call whose bounds have no degrees of freedom.
    const Answer a = call(input(R"([{"batch":"R1","container":1,"stage":"B","product":"REF","measurement":5}])",
                                R"([{"batch":"T1","container":1,"stage":"B","product":"TEST","measurement":6}])",
                                R"("stage_count":1,"reference_batch_count":1,"test_batch_count":1,)"
                                R"("reference_samples_per_batch":1,"test_samples_per_batch":1)"));
    // One batch with one sample on each side leaves the bounds undefined, so both Heta values come
    // out non-finite and are written as null.
    ASSERT_TRUE(a.ok) << a.body;
    const Json v = json::parse(a.body);
    EXPECT_TRUE(v.at("HetaR").is_null());
    EXPECT_TRUE(v.at("HetaT").is_null());
    // A NaN Heta fails the ≤ 0 test, so the verdict is false and step five prints "NaN > 0".
    EXPECT_EQ(v.at("isEquivalent"), false);
    EXPECT_EQ(v.at("steps")[4].at("results").at("判定结果"), "不满足生物等效");
    EXPECT_EQ(v.at("steps")[4].at("description"), "使用Constant标度, Hη = NaN > 0");
}

}  // namespace
}  // namespace orlune::pbe
