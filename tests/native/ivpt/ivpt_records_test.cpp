// Decoding of observations in both JSON forms, and the JSON form of the results.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "ivpt/records.hpp"

namespace orlune::ivpt {
namespace {

Json parse(const char* text) { return json::parse(text); }

// Returns the DecodeError message for the text, or "(decoded)" when the list decodes; the text is
// parsed to a tree first.
std::string decode_fault(const char* text) {
    try {
        decode_ivpt_data_list(parse(text));
    } catch (const DecodeError& e) {
        return e.what();
    }
    return "(decoded)";
}

TEST(IvptDecode, ObjectAndArrayForms) {
    // One list mixes both forms: objects in any key order, where an unknown key such as treatment
    // is skipped and a null lamt or ljmax reads as absent, and arrays of five to seven items,
    // where a sixth item is lamt and a seventh ljmax, each null meaning absent.
    const auto list = decode_ivpt_data_list(parse(R"([
        {"donor": 1, "replicate": 2, "treat": "T", "amt": 2, "jmax": 0.5},
        {"treatment": "x", "ljmax": null, "lamt": 0.25, "jmax": 1.5, "amt": 3.5, "treat": "r", "replicate": 1, "donor": -1},
        [1, 1, "R", 1.8, 0.12],
        [4, 5, "T", 1.0, 2.0, null, 0.7],
        [4, 6, "T", 1.0, 2.0, 0.3]
    ])"));
    ASSERT_EQ(list.size(), 5u);
    EXPECT_EQ(list[0].donor, 1);
    EXPECT_EQ(list[0].replicate, 2);
    EXPECT_EQ(list[0].treat, "T");
    EXPECT_EQ(list[0].amt, 2.0);  // an integer is taken as floating point
    // lamt and ljmax are optional, so EXPECT_FALSE checks that they were left unset when not
    // given.
    EXPECT_FALSE(list[0].lamt);
    EXPECT_FALSE(list[0].ljmax);
    // A negative donor number is accepted; only the integer's type and range are checked.
    EXPECT_EQ(list[1].donor, -1);
    EXPECT_EQ(list[1].treat, "r");  // decoding keeps the label as written
    EXPECT_EQ(list[1].lamt, 0.25);
    EXPECT_FALSE(list[1].ljmax);
    EXPECT_EQ(list[2].jmax, 0.12);
    EXPECT_FALSE(list[2].lamt);
    EXPECT_FALSE(list[3].lamt);
    EXPECT_EQ(list[3].ljmax, 0.7);
    EXPECT_EQ(list[4].lamt, 0.3);
    EXPECT_FALSE(list[4].ljmax);
}

TEST(IvptDecode, Faults) {
    struct Case {
        const char* json;
        const char* reason;
    };
    // Each case pairs input with the exact reason: the outer value must be an array, a record must
    // be an object or array, a float or an integer beyond the i32 range is refused for donor, null
    // is refused for a required float, and a string is refused even for an optional float.
    const Case cases[] = {
        {R"({"donor":1})", "invalid type: map, expected a sequence"},
        {R"([{"donor":1,"replicate":1,"amt":1,"jmax":1}])", "missing field `treat`"},
        {R"([{"replicate":1,"treat":"T","jmax":1}])", "missing field `donor`"},
        {R"([{"donor":1,"replicate":1,"treat":"T","amt":1,"jmax":1,"lamt":"0.5"}])",
         "invalid type: string \"0.5\", expected f64"},
        {R"([{"donor":1.5,"replicate":1,"treat":"T","amt":1,"jmax":1}])",
         "invalid type: floating point `1.5`, expected i32"},
        {R"([{"donor":3000000000,"replicate":1,"treat":"T","amt":1,"jmax":1}])",
         "invalid value: integer `3000000000`, expected i32"},
        {R"([{"donor":1,"replicate":1,"treat":5,"amt":1,"jmax":1}])", "invalid type: integer `5`, expected a string"},
        {R"([{"donor":1,"replicate":1,"treat":"T","amt":null,"jmax":1}])", "invalid type: null, expected f64"},
        {R"([[1, 1, "R", 1.8]])", "invalid length 4, expected struct IvptData with 7 elements"},
        {R"([[1, 1, "R", 1.8, 0.1, 0.2, 0.3, 0.4]])", "invalid length 8, expected fewer elements in array"},
        {R"([3])", "invalid type: integer `3`, expected struct IvptData"},
        {R"(["x"])", "invalid type: string \"x\", expected struct IvptData"},
    };
    for (const Case& c : cases) EXPECT_EQ(decode_fault(c.json), c.reason) << c.json;
}

// The command reads its list straight from the argument text; a tree gives the same records and
// the same reasons.
TEST(IvptDecode, TextAndTreeReadAlike) {
    // The lists probe the corners: a repeated unknown key with nested values, a unicode escape, a
    // repeated known key, a type fault before a repeated key, a missing jmax, eight array items, a
    // donor below the i32 range, a boolean record and an outer object.
    const char* lists[] = {
        R"([{"donor":1,"replicate":2,"treat":"T","amt":1e-7,"jmax":0.5,"lamt":null}])",
        R"([[1,1,"R",1.8,0.12],[4,5,"T",1,2,null,0.7]])",
        R"([{"x":{"y":[1,{"z":2}]},"x":3,"donor":1,"replicate":1,"treat":"\u0054","amt":1,"jmax":1}])",
        R"([{"donor":1,"replicate":1,"treat":"T","amt":1,"jmax":1,"donor":2}])",
        R"([{"donor":1,"replicate":1,"treat":"T","amt":1,"jmax":1,"lamt":"a","donor":2}])",
        R"([{"donor":1,"replicate":1,"treat":"T","amt":1}])",
        R"([[1,1,"T",1,1,null,null,null]])",
        R"([{"donor":-2147483649,"replicate":1,"treat":"T","amt":1,"jmax":1}])",
        R"([true])",
        R"({})",
    };
    // Each list is decoded both from the parsed tree and from the argument text; either both
    // succeed with the same fields or both fail.
    for (const char* list : lists) {
        std::string tree;
        std::vector<IvptData> from_tree, from_text;
        try {
            from_tree = decode_ivpt_data_list(parse(list));
        } catch (const DecodeError& e) {
            tree = e.what();
        }
        std::string text;
        try {
            from_text = CommandArgs("calculate_ivpt", Payload::json(std::string(R"({"dataList":)") + list + "}"))
                            .get<std::vector<IvptData>>("dataList");
        } catch (const InvalidArgs& e) {
            text = e.what();
        }
        // An empty tree message marks success, which relies on every DecodeError carrying a
        // non-empty message.
        if (tree.empty()) {
            EXPECT_EQ(text, "") << list;
            ASSERT_EQ(from_text.size(), from_tree.size()) << list;
            for (std::size_t i = 0; i < from_tree.size(); ++i) {
                EXPECT_EQ(from_text[i].donor, from_tree[i].donor);
                EXPECT_EQ(from_text[i].treat, from_tree[i].treat);
                EXPECT_EQ(from_text[i].amt, from_tree[i].amt);
                EXPECT_EQ(from_text[i].lamt, from_tree[i].lamt);
                EXPECT_EQ(from_text[i].ljmax, from_tree[i].ljmax);
            }
        } else {
            // On failure the text path reports the tree's reason behind the same prefix the
            // command uses for its argument faults.
            EXPECT_EQ(text, "invalid args `dataList` for command `calculate_ivpt`: " + tree) << list;
        }
    }
    // The escape decodes to "T", and the repeated unknown key x is not a fault.
    EXPECT_EQ(decode_ivpt_data_list(parse(lists[2])).at(0).treat, "T");
    try {
        // A repeated known field is refused even when both values are valid.
        decode_ivpt_data_list(parse(lists[3]));
        ADD_FAILURE() << "a repeated field was accepted";
    } catch (const DecodeError& e) {
        EXPECT_STREQ(e.what(), "duplicate field `donor`");
    }
}

// Only a few fields are set; ub is NaN and ci90_lower infinite so that encoding of non-finite
// numbers can be checked, and every other field keeps its default.
IvptResult sample_result() {
    IvptResult r;
    r.endpoint = "AMT";
    r.data_type = "Balanced";
    r.ub = std::numeric_limits<double>::quiet_NaN();
    r.ci90_lower = std::numeric_limits<double>::infinity();
    r.n_total = 3;
    r.df = 1.5;
    return r;
}

TEST(IvptEncode, KeysInDeclarationOrderNonFiniteAsNull) {
    IvptResult r = sample_result();
    // The raw row's log_value is NaN and one donor test value is NaN, both inside lists; the label
    // "T " keeps its trailing space.
    r.raw_data = std::vector<IvptRawDataRow>{{-2, 1, "T ", 1.5, std::nan("")}};
    r.donor_summary = std::vector<IvptDonorSummary>{{4, {1.0, std::nan("")}, {}, 0.5, 0, 0, 0}};
    const std::string text = results_json(std::vector<IvptResult>{r});
    // Whole doubles are written with .0 while counts and r_star are written as integers,
    // non-finite values become null wherever they sit, and an empty list is written as [].
    EXPECT_EQ(text,
              R"([{"endpoint":"AMT","data_type":"Balanced","swr":0.0,"swr2":0.0,"ihat":0.0,"test_mean":0.0,)"
              R"("ref_mean":0.0,"point_est":0.0,"l_point_est":0.0,"ub":null,"ci90_lower":null,"ci90_upper":0.0,)"
              R"("ci95_lower":0.0,"ci95_upper":0.0,"be_conclusion":false,"n_total":3,"n_test":0,"n_ref":0,)"
              R"("n_donors":0,"replicates":0,"r_star":0,"df":1.5,"se":0.0,"t_value_90":0.0,"t_value_95":0.0,)"
              R"("theta":0.0,"sigma_w0":0.0,)"
              R"("raw_data":[{"donor":-2,"replicate":1,"treat":"T ","value":1.5,"log_value":null}],)"
              R"("donor_summary":[{"donor":4,"test_values":[1.0,null],"ref_values":[],"test_mean":0.5,)"
              R"("ref_mean":0.0,"test_log_mean":0.0,"ref_log_mean":0.0}]}])");
}

TEST(IvptEncode, AbsentListsLeaveTheirKeysOut) {
    // Without raw_data and donor_summary the object has 27 keys, two fewer than the full result
    // checked in the command test.
    const Json j = json::parse(results_json({sample_result()})).at(0);
    EXPECT_EQ(j.size(), 27u);
    EXPECT_FALSE(j.contains("raw_data"));
    EXPECT_FALSE(j.contains("donor_summary"));
}

}  // namespace
}  // namespace orlune::ivpt
