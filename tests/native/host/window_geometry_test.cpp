/*
 * Checks conversions between physical and logical window coordinates. monitor_json reports a
 * monitor in physical pixels by multiplying by its scale factor. logical_position and logical_size
 * decode a tagged Physical or Logical argument and convert it to logical pixels. Malformed
 * arguments throw DecodeError with a reason that names the fault.
 */
#include <gtest/gtest.h>

#include "host/core/window_geometry.hpp"

using orlune::DecodeError;
using orlune::Json;
using namespace orlune::host;

TEST(WindowGeometry, MonitorsInPhysicalPixels) {
    const Json m = monitor_json({"HDMI-1", {1280, -10}, {1280, 800}, 1.5});
    // 1280 × 1.5 = 1920, -10 × 1.5 = -15, 800 × 1.5 = 1200.
    EXPECT_EQ(m.dump(),
              R"({"name":"HDMI-1","position":{"x":1920,"y":-15},"size":{"width":1920,"height":1200},"scaleFactor":1.5})");
    // An empty monitor name is reported as null.
    EXPECT_EQ(monitor_json({"", {0, 0}, {10, 10}, 1.0})["name"], nullptr);
}

TEST(WindowGeometry, PositionAndSizeArguments) {
    // 301 / 2 = 150.5, which rounds to 151; -100 / 2 = -50.
    const Point p = logical_position(Json::parse(R"({"Physical":{"x":301,"y":-100}})"), 2.0);
    EXPECT_EQ(p.x, 151);  // rounded to the nearest logical pixel
    EXPECT_EQ(p.y, -50);
    const Point q = logical_position(Json::parse(R"({"Logical":{"x":10.4,"y":20}})"), 2.0);
    // Logical values are rounded as well: 10.4 becomes 10.
    EXPECT_EQ(q.x, 10);
    EXPECT_EQ(q.y, 20);
    const Size s = logical_size(Json::parse(R"({"Logical":{"width":1200,"height":800}})"), 1.5);
    EXPECT_EQ(s.width, 1200);
    EXPECT_EQ(s.height, 800);
    // Physical values are divided by the scale: 1800 / 1.5 = 1200 and 1200 / 1.5 = 800.
    const Size t = logical_size(Json::parse(R"({"Physical":{"width":1800,"height":1200}})"), 1.5);
    EXPECT_EQ(t.width, 1200);
    EXPECT_EQ(t.height, 800);
}

TEST(WindowGeometry, BadArgumentsGiveAReason) {
    const std::pair<const char*, const char*> cases[] = {
        {R"({"Pixels":{"x":1,"y":2}})", "unknown variant `Pixels`, expected `Physical` or `Logical`"},
        {R"({"Logical":{"x":1}})", "missing field `y`"},
        {R"({"Logical":{"x":"1","y":2}})", "invalid type: string \"1\", expected f64"},
        {R"("Logical")", "invalid type: string \"Logical\", expected enum Position"},
        {R"({"Logical":{"x":1,"y":2},"Physical":{"x":1,"y":2}})", "expected enum Position"},
    };
    for (auto [text, reason] : cases) {
        try {
            logical_position(Json::parse(text), 1.0);
            ADD_FAILURE() << text;
        } catch (const DecodeError& e) {
            EXPECT_NE(std::string(e.what()).find(reason), std::string::npos) << text << " -> " << e.what();
        }
    }
    // A negative width is rejected.
    EXPECT_THROW(logical_size(Json::parse(R"({"Logical":{"width":-1,"height":2}})"), 1.0), DecodeError);
}

TEST(WindowGeometry, HugeValuesAreClampedNotWrapped) {
    // Values far outside the int range are clamped, so their signs are kept.
    const Point p = logical_position(Json::parse(R"({"Logical":{"x":1e300,"y":-1e300}})"), 1.0);
    EXPECT_GT(p.x, 0);
    EXPECT_LT(p.y, 0);
}
