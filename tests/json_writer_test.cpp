/*
 * Compares the JSON text from json_design with what hand-built designs must give. One test pins a
 * whole document character by character, and the others look for fragments that must or must not
 * occur. Every design goes through named, which supplies the module name, and optional keys are
 * checked both in a design that calls for them and in one that does not.
 */
#include "json_writer.hpp"

#include <gtest/gtest.h>

#include "hdl_test_designs.hpp"

namespace tapdiv::hdl {
namespace {

using testing::named;

// Equality on the full text also fixes the order of keys, the indentation, the missing comma after
// the last ratio and the final newline. The position of a ratio is its sel: 10 comes first, so it
// gets sel 0 and pattern 0xd.
TEST(JsonWriterTest, WritesEveryFieldOfTheDesign) {
  EXPECT_EQ(json_design(named(testing::up_10_5()), "compact"),
            "{\n"
            "  \"name\": \"lfsr_divider\",\n"
            "  \"flip_flops\": 4,\n"
            "  \"xors\": \"0x00000009\",\n"
            "  \"inverts\": \"0x00000001\",\n"
            "  \"mask\": \"0x0000000f\",\n"
            "  \"cycle\": \"15\",\n"
            "  \"direction\": \"up\",\n"
            "  \"style\": \"compact\",\n"
            "  \"ratios\": [\n"
            "    {\"sel\": 0, \"ratio\": \"10\", \"pattern\": \"0x0000000d\"},\n"
            "    {\"sel\": 1, \"ratio\": \"5\", \"pattern\": \"0x0000000a\"}\n"
            "  ]\n"
            "}\n");
}

TEST(JsonWriterTest, AddsWideningClockAndTargetsOnlyWhereTheyApply) {
  hdl_design d = named(testing::up_255_widened());
  d.clock = "25.5kHz";
  d.targets = {target_note{"100Hz", "100Hz", "0.000"}};
  const std::string json = json_design(d, "fast");
  // The fragment spans three keys, so their order counts too. The design asks for 8 flip flops but
  // its configuration has 9, hence widened_from 8.
  EXPECT_NE(json.find("\"style\": \"fast\",\n  \"widened_from\": 8,\n  \"clock\": \"25.5kHz\",\n"), std::string::npos)
      << json;
  EXPECT_NE(json.find("{\"sel\": 0, \"ratio\": \"255\", \"pattern\": \"0x000000e4\", \"target\": \"100Hz\", "
                      "\"reached\": \"100Hz\", \"error_ppm\": 0.000}"),
            std::string::npos)
      << json;
  EXPECT_EQ(json_design(named(testing::down_3()), "compact").find("widened_from"), std::string::npos);
  EXPECT_EQ(json_design(named(testing::down_3()), "compact").find("target"), std::string::npos);
}

TEST(JsonWriterTest, RecoveringDesignNamesItsLockupState) {
  EXPECT_NE(json_design(named(testing::recovering_down_1000_7()), "compact").find("  \"lockup_state\": \"0x000003ff\",\n"),
            std::string::npos);
  EXPECT_EQ(json_design(named(testing::up_10_5()), "compact").find("lockup_state"), std::string::npos);
}

TEST(JsonWriterTest, SixtyFourBitValuesAreStrings) {
  const std::string json = json_design(named(testing::up_64_stages()), "compact");
  // 2^64 - 2 lies beyond 2^53, above which a reader that keeps numbers as doubles would lose
  // digits.
  EXPECT_NE(json.find("\"cycle\": \"18446744073709551614\""), std::string::npos) << json;
  EXPECT_NE(json.find("\"ratio\": \"18446744073709551600\", \"pattern\": \"0xdeadbeefcafef00d\""), std::string::npos)
      << json;
  EXPECT_NE(json.find("\"direction\": \"up\""), std::string::npos);
}

}  // namespace
}  // namespace tapdiv::hdl
