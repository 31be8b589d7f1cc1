/*
 * Checks that treatment labels are upper-cased with full Unicode case mapping and no trimming, and
 * that only the exact results T and R map to Test and Reference. Each case goes through
 * upper_label and then product_of_upper, and also through product_of_label directly, so both
 * routes must agree. The cases include expansions such as ß to SS and locale-independent mappings.
 */
#include "app/treatment_label.hpp"

#include <gtest/gtest.h>

namespace orlune {
namespace {

TEST(TreatmentLabel, FullUnicodeUpperCaseWithoutTrimming) {
    struct Case {
        const char* in;
        const char* upper;
        Product product;
    };
    const Case cases[] = {
        {"t", "T", Product::Test},
        {"T", "T", Product::Test},
        {"r", "R", Product::Reference},
        {"T ", "T ", Product::Other},
        {" T", " T", Product::Other},
        {"Test", "TEST", Product::Other},
        {"ref", "REF", Product::Other},
        {"", "", Product::Other},
        {"ß", "SS", Product::Other},            // full mapping, not one-to-one
        {"straße", "STRASSE", Product::Other},
        {"ﬀ", "FF", Product::Other},
        {"ŧ", "Ŧ", Product::Other},
        {"i", "I", Product::Other},             // root locale, not the Turkish dotted I
        {"\xEF\xBD\x94", "\xEF\xBC\xB4", Product::Other},  // full-width t becomes full-width T, not T
    };
    for (const Case& c : cases) {
        EXPECT_EQ(upper_label(c.in), c.upper) << c.in;
        EXPECT_EQ(product_of_upper(upper_label(c.in)), c.product) << c.in;
        // The direct route must agree with upper-casing first: "t" gives Test, while "Test" and "
        // T" give Other.
        EXPECT_EQ(product_of_label(c.in), c.product) << c.in;
    }
}

}  // namespace
}  // namespace orlune
