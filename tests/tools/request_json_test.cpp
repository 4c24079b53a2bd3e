// Reading ConversionRequest JSON: defaults of absent fields and the refusal of malformed requests.
#include <gtest/gtest.h>

#include "request_json.hpp"

namespace tovel {
namespace {

using nlohmann::json;

// The smallest valid request, which the other tests change one part at a time. Its sizes agree: 2
// by 1 pixels need 8 data bytes (w*h*4), and allow holds 0 and 1 for a palette of two colours. A
// change to w, h or the palette must keep these in step, or the expected problem texts no longer
// fit.
json minimal() {
  return json::parse(R"({"w": 2, "h": 1, "data": [1, 2, 3, 255, 4, 5, 6, 0],
    "palette": [["A1", "#FAF5CD"], ["B2", "#00ff00"]], "allow": [0, 1], "bright": 0, "contrast": 0})");
}

TEST(RequestJson, AbsentFieldsTakeTheirDefaults) {
  Request r = requestFromJson(minimal());
  EXPECT_EQ(r.method, "");
  EXPECT_FALSE(r.anime || r.protect || r.remove || r.clean);
  EXPECT_TRUE(r.strokes.empty());
  EXPECT_TRUE(r.coverage.empty());
  EXPECT_EQ(r.difficulty, "");
  EXPECT_EQ(r.strength, 0);
  EXPECT_EQ(r.maxColors, 0);
  EXPECT_EQ(r.profile, "");
  // The one numeric default that is not zero, so an absent tolerance differs from a given 0.
  EXPECT_EQ(r.tolerance, 43);
  EXPECT_EQ(r.dither, "");
  EXPECT_EQ(r.data, (std::vector<uint8_t>{1, 2, 3, 255, 4, 5, 6, 0}));
  ASSERT_EQ(r.palette.size(), 2u);
  EXPECT_EQ(r.palette[1].code, "B2");
  EXPECT_EQ(r.palette[1].hex, "#00ff00");
}

TEST(RequestJson, GivenFieldsAreRead) {
  json j = minimal();
  // update replaces members of the same name, so contrast and bright lose their zeros. The lists
  // fit the 2 by 1 image: strokes has one byte per pixel, coverage four.
  j.update(json::parse(R"({"method": "cartoon", "anime": true, "strokes": [1, 0],
    "coverage": [9, 9, 9, 9, 8, 8, 8, 8], "difficulty": "easy", "protect": true, "strength": 30.5,
    "maxColors": 20, "profile": "face", "tolerance": 5, "dither": "fs", "contrast": -70, "bright": 90.25,
    "remove": true, "clean": true})"));
  Request r = requestFromJson(j);
  EXPECT_EQ(r.method, "cartoon");
  EXPECT_TRUE(r.anime && r.protect && r.remove && r.clean);
  EXPECT_EQ(r.strokes, (std::vector<uint8_t>{1, 0}));
  EXPECT_EQ(r.coverage.size(), 8u);
  EXPECT_EQ(r.difficulty, "easy");
  EXPECT_EQ(r.strength, 30.5);
  EXPECT_EQ(r.maxColors, 20);
  EXPECT_EQ(r.profile, "face");
  EXPECT_EQ(r.tolerance, 5);
  EXPECT_EQ(r.dither, "fs");
  EXPECT_EQ(r.contrast, -70);
  EXPECT_EQ(r.bright, 90.25);
}

TEST(RequestJson, NullAndEmptyListsCountAsAbsent) {
  json j = minimal();
  // update stores null as a value, so the fields are present here and the reader itself has to
  // treat them as absent. merge_patch would remove them instead.
  j.update(json::parse(R"({"method": null, "maxColors": null, "strokes": [], "coverage": null})"));
  Request r = requestFromJson(j);
  EXPECT_EQ(r.method, "");
  EXPECT_EQ(r.maxColors, 0);
  EXPECT_TRUE(r.strokes.empty() && r.coverage.empty());
}

// One refused request: a single change to the minimal one and the exact text it must cause.
struct BadCase {
  const char* name;
  const char* patch;  // merged into the minimal request; a null member removes the field
  const char* problem;
};

// Turns each row of badCases into a test of its own, so one failure does not hide the others.
class RequestJsonRefuses : public testing::TestWithParam<BadCase> {};

TEST_P(RequestJsonRefuses, NamesTheProblem) {
  json j = minimal();
  // merge_patch replaces a list as a whole and does not merge its elements, so a patched "data" is
  // exactly the list in the row.
  j.merge_patch(json::parse(GetParam().patch));
  try {
    requestFromJson(j);
    // FAIL records the failure and returns, so it cannot end up in the catch below. An exception
    // that is not BadInput also fails the test.
    FAIL() << "accepted";
  } catch (const BadInput& e) {
    EXPECT_EQ(std::string(e.what()), GetParam().problem);
  }
}

// Each row breaks one rule and leaves the rest valid, so the expected text does not depend on
// which check runs first. Indexes in the texts count from zero: in DataByte256 the 256 is the
// fourth byte and is named `data[3]`. Required fields fail when removed, while optional ones such
// as method appear only with a wrong type or range.
const BadCase badCases[] = {
    {"MissingBright", R"({"bright": null})", "missing required field `bright`"},
    {"MissingContrast", R"({"contrast": null})", "missing required field `contrast`"},
    {"MissingData", R"({"data": null})", "missing required field `data`"},
    {"MissingPalette", R"({"palette": null})", "missing required field `palette`"},
    {"MissingAllow", R"({"allow": null})", "missing required field `allow`"},
    {"MissingW", R"({"w": null})", "missing required field `w`"},
    {"WZero", R"({"w": 0})", "`w` must be an integer from 1 to 500"},
    {"H501", R"({"h": 501})", "`h` must be an integer from 1 to 500"},
    {"WFraction", R"({"w": 1.5})", "`w` must be an integer from 1 to 500"},
    {"WText", R"({"w": "2"})", "`w` must be an integer from 1 to 500"},
    {"DataShort", R"({"data": [1, 2, 3, 4]})", "`data` must hold 8 bytes (w*h*4), not 4"},
    {"DataByte256", R"({"data": [1, 2, 3, 256, 0, 0, 0, 0]})", "`data[3]` must be an integer from 0 to 255"},
    {"DataNegative", R"({"data": [1, 2, -1, 2, 0, 0, 0, 0]})", "`data[2]` must be an integer from 0 to 255"},
    {"DataNotList", R"({"data": "abc"})", "`data` must be a list of bytes"},
    {"CoverageShort", R"({"coverage": [1, 2, 3]})", "`coverage` must hold 8 bytes (w*h*4), not 3"},
    {"StrokesLong", R"({"strokes": [0, 1, 0]})", "`strokes` must hold 2 bytes (w*h), not 3"},
    {"AllowOutside", R"({"allow": [0, 2]})", "`allow[1]` = 2 is outside the palette (2 colours)"},
    {"AllowNegative", R"({"allow": [-1]})", "`allow[0]` = -1 is outside the palette (2 colours)"},
    {"AllowDescending", R"({"allow": [1, 0]})",
     "`allow` must be in ascending order without repeats (at `allow[1]`)"},
    {"AllowFraction", R"({"allow": [0.5]})", "`allow[0]` must be an integer"},
    {"BadHex", R"({"palette": [["A1", "#12345G"]]})", "`palette[0]` colour is not of the form #RRGGBB"},
    {"ShortHex", R"({"palette": [["A1", "#12345"]]})", "`palette[0]` colour is not of the form #RRGGBB"},
    {"SwatchNotPair", R"({"palette": [["A1"]]})", "`palette[0]` must be a [code, hex] pair of texts"},
    {"MethodNumber", R"({"method": 3})", "`method` must be a text"},
    {"AnimeText", R"({"anime": "yes"})", "`anime` must be true or false"},
    {"StrengthText", R"({"strength": "30"})", "`strength` must be a number"},
    {"MaxColorsNegative", R"({"maxColors": -1})", "`maxColors` must be an integer of at least 0"},
    {"BrightText", R"({"bright": "0"})", "`bright` must be a number"},
};

// The name becomes part of the test's name, so it must be unique and hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Cases, RequestJsonRefuses, testing::ValuesIn(badCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The largest signed 16-bit number is 32767. The test builds one colour more, expects a refusal,
// then drops one and expects success, so both sides of the limit are fixed.
TEST(RequestJson, PaletteLongerThanSixteenBitCellsCanIndexIsRefused) {
  json j = minimal();
  // It must be an array before the loop: push_back with a pair of texts would add a member to an
  // object, but here it appends a [code, hex] list. Repeated codes are accepted.
  j["palette"] = json::array();
  for (int i = 0; i < 32768; ++i) j["palette"].push_back({"X", "#000000"});
  try {
    requestFromJson(j);
    FAIL() << "accepted";
  } catch (const BadInput& e) {
    EXPECT_EQ(std::string(e.what()), "`palette` has more than 32767 colours");
  }
  // Removes the element at index 32767, the last of 32768.
  j["palette"].erase(32767);
  EXPECT_EQ(requestFromJson(j).palette.size(), 32767u);
}

TEST(RequestJson, NotAnObjectOrNotJson) {
  // An array is valid JSON but has no fields to read, so it is refused as bad input and not with
  // an error of the JSON library.
  EXPECT_THROW(requestFromJson(json::array()), BadInput);
  try {
    parseJson("{\"w\": \n");
    FAIL();
  } catch (const BadInput& e) {
    std::string what = e.what();
    // rfind from position 0 can match only at the start, so this tests the prefix and leaves the
    // parser's own detail open.
    EXPECT_EQ(what.rfind("input is not JSON", 0), 0u);
    // The message must stay on one line even though the broken input contains a newline.
    EXPECT_EQ(what.find('\n'), std::string::npos);
  }
}

// A reader that recursed once per bracket could exhaust the stack here, which would end the whole
// test program instead of throwing.
TEST(RequestJson, DeepNestingIsRefusedOrReadWithoutCrashing) {
  std::string deep(200000, '[');
  // The brackets are never closed, so this is not JSON.
  EXPECT_THROW(requestFromJson(parseJson(deep)), BadInput);
  // Closed properly, this is valid JSON but an array at the top, so it must be refused whether or
  // not the parser accepts the depth. Both calls are inside the macro, so either may throw.
  EXPECT_THROW(requestFromJson(parseJson(deep + std::string(200000, ']'))), BadInput);
}

}  // namespace
}  // namespace tovel
