/*
 * Builds the program's sensor table from two compile-time catalogues: kSensors, with one row per
 * real sensor, and kRanges, with every range grouped by sensor. BuildSensorSet walks each id from
 * 0 up to kSensorIdCount. An id that matches the next kSensors row becomes a full entry through
 * MakeSensor, and any other id becomes a placeholder, so every entry sits at the index of its id.
 * MakeSensor copies the rows of the id that RangesOf names and loads every text at that moment.
 * ProgramSensorSet keeps the program's table in a function-local static that GetSensorSet and
 * FindSensorType read.
 */
#include "quenvar/acquisition/sensor_table.h"

#include <cstdio>
#include <utility>

#include "platform/core/string_table.h"
#include "quenvar/string_ids.h"

namespace {

// A text of the catalogue: a string id, loaded in the interface language when the table is
// built, or a fixed text that reads the same in every language.
struct Text {
  // Load reads the id only when fixed is null; S leaves fixed null, while F sets the id to 0 and
  // supplies the text itself.
  unsigned id;
  const wchar_t* fixed;
};
// Builds a catalogue text from a string id; the id is resolved only when Load runs, never at
// compile time.
constexpr Text S(unsigned id) {
  return {id, nullptr};
}
// Builds a fixed text; since fixed is non-null, Load returns it as given and never calls the
// string table for it.
constexpr Text F(const wchar_t* text) {
  return {0, text};
}
// Resolves a text in the language current at the call, so an entry's texts follow the language
// active when BuildSensorSet ran, not any later switch.
std::wstring Load(const Text& text) {
  return text.fixed ? std::wstring(text.fixed) : platform::LoadString(text.id);
}

// One row of kSensors; listed and smoothable are 0 or 1 here and go unchanged into SensorType's
// Listed and Smoothable.
struct SensorRow {
  int id;
  Text name;
  unsigned char listed;
  unsigned char smoothable;
};

// One row of kRanges, holding SensorRange's constructor arguments in the same column order except
// convert, which MakeSensor passes first. A minRate of -1, as sensors 46, 47, 50, 51 and 98 have,
// makes SensorRange::Shareable false for that range.
struct RangeRow {
  int sensor;
  Text quantity, unit, rangeText, resolutionText;
  int decimals;
  double lower, upper, minRate, maxRate, defaultRate, defaultDuration, calPoint1, calPoint2;
  SensorConvert convert;
};

// Rates of a sensor that shares a collection with anything.
constexpr double kAnyMinRate = 0.001;
// Both bounds are above 0, so a range using kAnyMinRate is Shareable; rows that give their own
// rates narrow the choice, such as sensor 14's first range at 10 to 50 samples per second.
constexpr double kAnyMaxRate = 200000;

// clang-format off
// Sensors by id; ids not listed here are placeholders.
constexpr SensorRow kSensors[] = {
    {1, S(484), 1, 1},
    {2, S(489), 1, 1},
    {3, S(490), 1, 1},
    {4, S(494), 1, 1},
    {5, S(495), 1, 1},
    {6, S(498), 1, 1},
    {7, S(499), 1, 1},
    {8, S(500), 1, 1},
    {9, S(503), 1, 0},
    {10, S(506), 1, 1},
    {11, S(507), 1, 1},
    {12, S(510), 1, 1},
    {13, S(511), 1, 1},
    {14, S(514), 1, 1},
    {15, S(515), 1, 1},
    {16, S(518), 1, 1},
    {17, S(521), 1, 0},
    {18, S(525), 1, 1},
    {19, S(528), 1, 1},
    {20, S(531), 1, 1},
    {21, S(533), 1, 1},
    {22, S(538), 1, 1},
    {23, S(541), 1, 1},
    {24, S(544), 1, 1},
    {25, S(547), 1, 0},
    {26, S(554), 1, 0},
    {27, S(556), 1, 0},
    {28, S(558), 1, 1},
    {29, S(560), 1, 1},
    {30, S(563), 1, 1},
    {31, S(566), 1, 1},
    {32, S(568), 1, 1},
    {33, S(570), 1, 1},
    {34, S(572), 1, 1},
    {35, S(574), 1, 1},
    {36, S(576), 1, 1},
    {37, S(578), 1, 1},
    {38, S(580), 1, 1},
    {39, S(582), 1, 0},
    {40, S(585), 1, 0},
    {41, S(587), 1, 0},
    {42, S(589), 1, 0},
    {43, S(603), 0, 0},
    {44, S(605), 1, 0},
    {45, S(606), 1, 1},
    {46, S(608), 1, 0},
    {47, S(610), 1, 0},
    {48, S(613), 1, 0},
    {49, S(615), 1, 1},
    {50, S(617), 1, 0},
    {51, S(619), 1, 0},
    {61, S(625), 1, 0},
    {62, S(708), 1, 1},
    {68, S(621), 1, 0},
    {70, S(623), 1, 1},
    {71, S(711), 1, 1},
    {73, S(365), 1, 1},
    {74, S(367), 1, 1},
    {75, S(370), 1, 1},
    {76, S(375), 1, 1},
    {77, S(377), 1, 0},
    {78, S(717), 1, 1},
    {79, S(719), 1, 1},
    {80, S(714), 1, 1},
    {81, S(716), 1, 1},
    {82, S(721), 1, 0},
    {83, S(379), 1, 1},
    {84, S(381), 1, 1},
    {85, S(725), 1, 0},
    {86, S(726), 1, 1},
    {90, F(L"口腔监控"), 0, 0},
    {91, S(722), 1, 0},
    {98, F(L"Brennow"), 0, 0},
    {99, S(372), 0, 0},
};

// Ranges in catalogue order: a sensor's ranges are consecutive, its default range first.
// Columns: sensor, quantity, unit, range text, resolution text, decimals, lower, upper,
// minimum, maximum and default rate, default duration, calibration points, conversion.
constexpr RangeRow kRanges[] = {
    {1, S(485), S(486), F(L"+/-3"), F(L"0.01"), 2, -3, 3, kAnyMinRate, kAnyMaxRate, 50, 90, 0, kNoCalPoint, S2V_1_0},
    {1, S(485), S(486), F(L"+/-1"), F(L"0.001"), 3, -1, 1, kAnyMinRate, kAnyMaxRate, 50, 90, 0, kNoCalPoint, S2V_1_1},
    {1, S(485), S(487), F(L"+/-300"), F(L"0.1"), 1, -300, 300, kAnyMinRate, kAnyMaxRate, 50, 90, 0, kNoCalPoint, S2V_1_2},
    {2, S(485), S(488), F(L"+/-300"), F(L"0.2"), 1, -300, 300, kAnyMinRate, kAnyMaxRate, 50, 20, 0, kNoCalPoint, S2V_1_2},
    {2, S(485), S(488), F(L"+/-100"), F(L"0.05"), 2, -100, 100, kAnyMinRate, kAnyMaxRate, 50, 20, 0, kNoCalPoint, S2V_2_1},
    {2, S(485), S(488), F(L"+/-30"), F(L"0.02"), 1, -30, 30, kAnyMinRate, kAnyMaxRate, 50, 20, 0, kNoCalPoint, S2V_2_2},
    {3, S(491), S(492), F(L"+/-20"), F(L"0.01"), 2, -20, 20, kAnyMinRate, kAnyMaxRate, 50, 90, 0, kNoCalPoint, S2V_3_0},
    {3, S(491), S(492), F(L"+/-10"), F(L"0.001"), 3, -10, 10, kAnyMinRate, kAnyMaxRate, 50, 90, 0, kNoCalPoint, S2V_3_1},
    {3, S(491), S(492), F(L"+/-5"), F(L"0.001"), 3, -5, 5, kAnyMinRate, kAnyMaxRate, 50, 90, 0, kNoCalPoint, S2V_3_2},
    {3, S(491), S(492), F(L"+/-1"), F(L"0.0001"), 4, -1, 1, kAnyMinRate, kAnyMaxRate, 50, 90, 0, kNoCalPoint, S2V_3_3},
    {4, S(491), S(493), F(L"+/-75"), F(L"0.1"), 1, -75, 75, kAnyMinRate, kAnyMaxRate, 50, 90, 0, kNoCalPoint, S2V_4_0},
    {4, S(491), S(493), F(L"+/-25"), F(L"0.02"), 2, -25, 25, kAnyMinRate, kAnyMaxRate, 50, 90, 0, kNoCalPoint, S2V_4_1},
    {4, S(491), S(493), F(L"+/-7.5"), F(L"0.005"), 3, -7.5, 7.5, kAnyMinRate, kAnyMaxRate, 10, 90, 0, kNoCalPoint, S2V_4_2},
    {5, S(496), S(497), F(L"-80~200"), F(L"0.1"), 2, -80, 200, kAnyMinRate, kAnyMaxRate, 10, 90, 25, kNoCalPoint, S2V_5_0},
    {6, S(496), S(497), F(L"0~1300"), F(L"0.2"), 1, 0, 1300, kAnyMinRate, kAnyMaxRate, 10, 90, 25, kNoCalPoint, S2V_6_0},
    {7, S(496), S(497), F(L"-20~300"), F(L"1"), 0, -20, 300, kAnyMinRate, kAnyMaxRate, 50, 20, 25, kNoCalPoint, S2V_7_0},
    {8, S(501), S(502), F(L"0~700"), F(L"0.025"), 3, 0, 700, kAnyMinRate, kAnyMaxRate, 1, 180, 101.3, kNoCalPoint, S2V_8_0},
    {9, S(501), S(502), F(L"0~10"), F(L"0.003"), 3, 0, 10, kAnyMinRate, kAnyMaxRate, 50, 90, 0, kNoCalPoint, S2V_9_0},
    {9, S(504), S(505), F(L"10~100"), F(L"1"), 0, 10, 100, 1, 1, 1, 120, kNoCalPoint, kNoCalPoint, S2V_Identity},
    {10, S(501), S(502), F(L"0~10"), F(L"0.003"), 3, 0, 10, kAnyMinRate, kAnyMaxRate, 10, 120, 0, kNoCalPoint, S2V_9_0},
    {11, S(508), S(509), F(L"+/-50"), F(L"0.01"), 2, -50, 50, kAnyMinRate, kAnyMaxRate, 20, 90, 0, kNoCalPoint, S2V_11_0},
    {11, S(508), S(509), F(L"+/-10"), F(L"0.001"), 3, -10, 10, kAnyMinRate, kAnyMaxRate, 20, 90, 0, kNoCalPoint, S2V_11_1},
    {12, S(508), S(509), F(L"+/-10"), F(L"0.005"), 3, -10, 10, kAnyMinRate, kAnyMaxRate, 20, 90, 0, kNoCalPoint, S2V_12_0},
    {12, S(508), S(509), F(L"+/-2"), F(L"0.001"), 3, -2, 2, kAnyMinRate, kAnyMaxRate, 20, 120, 0, kNoCalPoint, S2V_12_1},
    {13, S(512), S(513), F(L"+/-5"), F(L"0.003"), 3, -5, 5, kAnyMinRate, kAnyMaxRate, 10, 120, 0, kNoCalPoint, S2V_13_0},
    {13, S(512), S(513), F(L"+/-1"), F(L"0.0005"), 4, -1, 1, kAnyMinRate, kAnyMaxRate, 10, 120, 0, kNoCalPoint, S2V_13_1},
    {14, S(516), S(517), F(L"0.2~3"), F(L"0.001"), 3, 0.2, 3, 10, 50, 20, 90, 0.5, 1, S2V_14_0},
    {14, S(516), S(517), F(L"0.2~10"), F(L"0.001"), 3, 0.2, 10, 20, 20, 20, 90, 0.5, 1, S2V_14_0},
    {15, S(516), S(517), F(L"0~3"), F(L"0.001"), 3, 0, 3, 1, 50, 50, 20, 0.5, 1, S2V_15_0},
    {16, S(519), S(520), F(L"+/-6"), F(L"0.01"), 2, -6, 6, kAnyMinRate, kAnyMaxRate, 20, 180, -1, 1, S2V_16_0},
    {16, S(519), S(520), F(L"+/-1"), F(L"0.001"), 3, -1, 1, kAnyMinRate, kAnyMaxRate, 20, 180, -1, 1, S2V_16_1},
    {17, S(522), S(523), F(L"+/-100"), F(L"1"), 1, -100, 100, kAnyMinRate, kAnyMaxRate, 10000, 2, kNoCalPoint, kNoCalPoint, S2V_Linear},
    {17, S(522), S(524), F(L"30~140"), F(L"0.1"), 1, 30, 140, 1, 500, 10, 60, kNoCalPoint, kNoCalPoint, S2V_17_1},
    {18, S(526), S(527), F(L"0~50000"), F(L"12.5"), 0, 0, 50000, kAnyMinRate, kAnyMaxRate, 50, 60, 0, kNoCalPoint, S2V_18_0},
    {18, S(526), S(527), F(L"0~10000"), F(L"2.5"), 0, 0, 10000, kAnyMinRate, kAnyMaxRate, 50, 60, 0, kNoCalPoint, S2V_18_1},
    {18, S(526), S(527), F(L"0~1000"), F(L"1"), 0, 0, 1000, kAnyMinRate, kAnyMaxRate, 50, 60, 0, kNoCalPoint, S2V_18_2},
    {19, S(529), S(530), F(L"+/-100"), F(L"0.05"), 2, -100, 100, kAnyMinRate, kAnyMaxRate, 10, 120, 0, kNoCalPoint, S2V_19_0},
    {19, S(529), S(530), F(L"+/-50"), F(L"0.04"), 2, -50, 50, kAnyMinRate, kAnyMaxRate, 10, 120, 0, kNoCalPoint, S2V_19_1},
    {19, S(529), S(530), F(L"+/-20"), F(L"0.01"), 2, -20, 20, kAnyMinRate, kAnyMaxRate, 10, 120, 0, kNoCalPoint, S2V_19_2},
    {19, S(529), S(530), F(L"+/-1"), F(L"0.0005"), 4, -1, 1, kAnyMinRate, kAnyMaxRate, 10, 120, 0, kNoCalPoint, S2V_19_3},
    {20, S(532), F(L""), F(L"0~14"), F(L"0.0025"), 4, 0, 14, kAnyMinRate, kAnyMaxRate, 1, 300, 7, kNoCalPoint, S2V_20_0},
    {21, S(534), S(536), F(L"0~4000"), F(L"0.1"), 1, 0, 4000, kAnyMinRate, kAnyMaxRate, 1, 120, 0, kNoCalPoint, S2V_21_0},
    {21, S(534), S(536), F(L"0~20000"), F(L"1"), 0, 0, 20000, kAnyMinRate, kAnyMaxRate, 1, 120, 0, kNoCalPoint, S2V_21_1},
    {21, S(534), S(536), F(L"0~100000"), F(L"10"), 0, 0, 100000, kAnyMinRate, kAnyMaxRate, 1, 120, 0, kNoCalPoint, S2V_21_2},
    {21, S(535), F(L""), S(537), F(L"25"), 0, 0, 100000, kAnyMinRate, kAnyMaxRate, 1, 120, kNoCalPoint, kNoCalPoint, S2V_21_0},
    {22, S(539), S(540), F(L"0~1000"), F(L"1"), 0, 0, 1000, kAnyMinRate, kAnyMaxRate, 2, 120, 0, kNoCalPoint, S2V_22_0},
    {22, S(539), S(540), F(L"0~10000"), F(L"10"), 0, 0, 10000, kAnyMinRate, kAnyMaxRate, 2, 120, 0, kNoCalPoint, S2V_22_1},
    {22, S(539), S(540), F(L"0~50000"), F(L"25"), 0, 0, 50000, kAnyMinRate, kAnyMaxRate, 2, 120, 0, kNoCalPoint, S2V_22_2},
    {23, S(542), S(543), F(L"0~20"), F(L"0.01"), 2, 0, 20, kAnyMinRate, kAnyMaxRate, 10, 120, 8.25, kNoCalPoint, S2V_Linear},
    {24, S(545), S(546), F(L"0~1000"), F(L"0.1"), 1, 0, 1000, kAnyMinRate, kAnyMaxRate, 2, 600, 0, 1000, S2V_24_0},
    {25, S(548), S(549), S(550), F(L"0.018"), 3, 0, 100, kAnyMinRate, kAnyMaxRate, 1, 120, 0, 100, S2V_25_0},
    {25, S(548), S(549), S(551), F(L"0.018"), 3, 0, 100, kAnyMinRate, kAnyMaxRate, 1, 120, 0, 100, S2V_25_0},
    {25, S(548), S(549), S(552), F(L"0.018"), 3, 0, 100, kAnyMinRate, kAnyMaxRate, 1, 120, 0, 100, S2V_25_0},
    {25, S(548), S(549), S(553), F(L"0.018"), 3, 0, 100, kAnyMinRate, kAnyMaxRate, 1, 120, 0, 100, S2V_25_0},
    {26, S(555), S(523), F(L"0~100"), F(L"0.1"), 1, 0, 100, kAnyMinRate, kAnyMaxRate, 60, 120, kNoCalPoint, kNoCalPoint, S2V_Linear},
    {26, S(555), S(505), F(L"30~200"), F(L"1"), 0, 30, 200, kAnyMinRate, kAnyMaxRate, 1, 120, kNoCalPoint, kNoCalPoint, S2V_Linear},
    {27, S(557), S(493), F(L"0~5"), F(L"0.01"), 2, 0, 5, kAnyMinRate, kAnyMaxRate, 50, 180, kNoCalPoint, kNoCalPoint, S2V_Linear},
    {28, S(559), S(493), F(L"+/-2000"), F(L"0.25"), 2, -2000, 2000, kAnyMinRate, kAnyMaxRate, 1, 180, 85, kNoCalPoint, S2V_28_0},
    {29, S(561), S(562), F(L"0~359.9"), F(L"0.1"), 1, 0, 359.9, kAnyMinRate, kAnyMaxRate, 10, 120, 0, kNoCalPoint, S2V_29_0},
    {30, S(564), S(565), F(L"0~100"), F(L"0.005"), 3, 0, 100, kAnyMinRate, kAnyMaxRate, 5, 180, 21, kNoCalPoint, S2V_30_0},
    {31, S(567), S(540), F(L"0~50"), F(L"0.1"), 1, 0, 50, kAnyMinRate, kAnyMaxRate, 5, 120, 0, kNoCalPoint, S2V_31_0},
    {32, S(569), S(565), F(L"0~100"), F(L"1"), 0, 0, 100, kAnyMinRate, kAnyMaxRate, 2, 120, 0, kNoCalPoint, S2V_32_0},
    {33, S(571), S(540), F(L"0~500"), F(L"1"), 0, 0, 500, kAnyMinRate, kAnyMaxRate, 5, 120, 0, kNoCalPoint, S2V_33_0},
    {34, S(573), S(540), F(L"0~20"), F(L"0.01"), 2, 0, 20, kAnyMinRate, kAnyMaxRate, 5, 120, 0, kNoCalPoint, S2V_Linear},
    {35, S(575), S(540), F(L"0~250"), F(L"0.5"), 1, 0, 250, kAnyMinRate, kAnyMaxRate, 5, 120, 0, kNoCalPoint, S2V_Linear},
    {36, S(577), S(540), F(L"0~100"), F(L"0.1"), 1, 0, 100, kAnyMinRate, kAnyMaxRate, 5, 120, 0, kNoCalPoint, S2V_Linear},
    {37, S(579), S(540), F(L"0~100"), F(L"1"), 0, 0, 100, kAnyMinRate, kAnyMaxRate, 5, 120, 0, kNoCalPoint, S2V_32_0},
    {38, S(581), S(543), F(L"0~2.5"), F(L"0.001"), 3, 0, 5000, kAnyMinRate, kAnyMaxRate, 10, 120, 0, kNoCalPoint, S2V_38_0},
    {39, S(583), S(584), F(L"0~1"), F(L"0.0002"), 4, 0, 1, kAnyMinRate, kAnyMaxRate, 10, 120, 0, kNoCalPoint, S2V_39_0},
    {40, S(586), S(584), F(L"0~1"), F(L"0.0002"), 4, 0, 1, kAnyMinRate, kAnyMaxRate, 10, 120, 0, kNoCalPoint, S2V_40_0},
    {41, S(588), S(584), F(L"0~1"), F(L"0.0002"), 4, 0, 1, kAnyMinRate, kAnyMaxRate, 10, 120, 0, kNoCalPoint, S2V_41_0},
    {42, S(590), S(211), S(595), F(L"0.0000005"), 7, 0, 10, 10, 10000, 1000, 20, kNoCalPoint, kNoCalPoint, S2V_Identity},
    {42, S(591), S(211), S(596), F(L"0.0000005"), 7, 0, 10, 10, 10000, 1000, 20, kNoCalPoint, kNoCalPoint, S2V_Identity},
    {42, S(592), S(594), S(597), F(L"1"), 0, 0, 500, 10, 10000, 100, 600, kNoCalPoint, kNoCalPoint, S2V_Identity},
    {42, S(590), S(211), S(598), F(L"0.0000005"), 7, 0, 10, 10, 10000, 1000, 20, kNoCalPoint, kNoCalPoint, S2V_Identity},
    {42, S(593), S(211), S(599), F(L"0.0000005"), 7, 0, 5, 10, 10000, 1000, 20, kNoCalPoint, kNoCalPoint, S2V_Identity},
    {42, S(590), S(211), S(600), F(L"0.0000005"), 7, 0, 10, 10, 10000, 1000, 20, kNoCalPoint, kNoCalPoint, S2V_Identity},
    {42, S(590), S(211), S(601), F(L"0.0000005"), 7, 0, 10, 10, 10000, 1000, 20, kNoCalPoint, kNoCalPoint, S2V_Identity},
    {42, S(590), S(211), S(602), F(L"0.0000005"), 7, 0, 10, 10, 10000, 1000, 20, kNoCalPoint, kNoCalPoint, S2V_Identity},
    {43, S(604), S(211), F(L"0~70"), F(L"0.0000001"), 7, 0, 70, kAnyMinRate, kAnyMaxRate, 50, 90, kNoCalPoint, kNoCalPoint, S2V_Identity},
    {44, S(592), S(594), S(597), F(L"1"), 0, 0, 500, kAnyMinRate, kAnyMaxRate, 10, 600, kNoCalPoint, kNoCalPoint, S2V_Identity},
    {45, S(607), S(565), F(L"0~100"), F(L"0.1"), 1, 0, 100, 0.001, 2, 2, 120, 50, kNoCalPoint, S2V_Identity},
    {46, S(609), F(L"512pixel(64mm)"), F(L"0~512"), F(L"1"), 0, 0, 100, -1, -1, 2, 120, kNoCalPoint, kNoCalPoint, S2V_Identity},
    {47, S(611), S(612), F(L"10~500"), F(L"1"), 0, 10, 500, -1, -1, 1, 600, kNoCalPoint, kNoCalPoint, S2V_Identity},
    {48, S(614), F(L"Hz"), F(L"0~1000000"), F(L"1"), 0, 0, 1000000, kAnyMinRate, kAnyMaxRate, 10, 120, 0, kNoCalPoint, S2V_Identity},
    {49, S(616), S(540), F(L"0~50000"), F(L"25"), 0, 0, 50000, 0.001, 1, 1, 600, 300, kNoCalPoint, S2V_Identity},
    {50, S(618), F(L""), F(L"0~4095"), F(L"0.1"), 1, 0, 4095, -1, -1, 50, 90, 0, kNoCalPoint, S2V_Identity},
    {51, S(620), F(L""), F(L"0~4095"), F(L"0.1"), 1, 0, 4095, -1, -1, 50, 90, 0, kNoCalPoint, S2V_Identity},
    {61, S(626), S(584), F(L"0~1"), F(L"0.001"), 3, 0, 1, kAnyMinRate, kAnyMaxRate, 10, 120, 0, kNoCalPoint, S2V_61_0},
    {62, S(709), S(710), F(L"+/-1000"), F(L"1"), 0, -1000, 1000, kAnyMinRate, kAnyMaxRate, 10, 120, kNoCalPoint, kNoCalPoint, S2V_62_0},
    {70, S(624), S(540), F(L"0~50000"), F(L"25"), 0, 0, 50000, 0.001, 1, 1, 600, 300, kNoCalPoint, S2V_Identity},
    {71, S(712), S(540), F(L"0~100"), F(L"0.1"), 1, 0, 100, kAnyMinRate, kAnyMaxRate, 5, 120, 0, kNoCalPoint, S2V_Linear},
    {73, S(366), S(492), F(L"+/-10"), F(L"0.01"), 2, -10, 10, kAnyMinRate, kAnyMaxRate, 50, 90, 0, kNoCalPoint, S2V_3_0},
    {73, S(366), S(492), F(L"+/-2"), F(L"0.001"), 3, -2, 2, kAnyMinRate, kAnyMaxRate, 50, 90, 0, kNoCalPoint, S2V_3_1},
    {73, S(366), S(492), F(L"+/-0.5"), F(L"0.001"), 3, -0.5, 0.5, kAnyMinRate, kAnyMaxRate, 50, 90, 0, kNoCalPoint, S2V_3_2},
    {74, S(368), S(369), F(L"0~1000"), F(L"1"), 0, 0, 1000, kAnyMinRate, kAnyMaxRate, 50, 60, 0, kNoCalPoint, S2V_74_0},
    {75, S(371), S(492), F(L"0~100"), F(L"0.01"), 2, 0, 100, kAnyMinRate, kAnyMaxRate, 50, 90, 0, kNoCalPoint, S2V_3_0},
    {76, S(376), S(540), F(L"0~250"), F(L"0.5"), 1, 0, 250, kAnyMinRate, kAnyMaxRate, 5, 120, 0, kNoCalPoint, S2V_Linear},
    {77, S(378), S(584), F(L"0~1"), F(L"0.0002"), 4, 0, 1, kAnyMinRate, kAnyMaxRate, 10, 120, 0, kNoCalPoint, S2V_40_0},
    {78, S(718), F(L"ug/m3"), F(L"0~1000"), F(L"0.01"), 2, 10, 50, kAnyMinRate, kAnyMaxRate, 10, 90, kNoCalPoint, kNoCalPoint, S2V_Linear},
    {79, S(720), F(L"ug/m3"), F(L"0~1000"), F(L"0.01"), 2, 10, 50, kAnyMinRate, kAnyMaxRate, 10, 90, kNoCalPoint, kNoCalPoint, S2V_Linear},
    {80, S(715), S(497), F(L"10~50"), F(L"0.01"), 2, 10, 50, kAnyMinRate, kAnyMaxRate, 10, 90, 25, kNoCalPoint, S2V_5_0},
    {81, F(L"PM2.5"), F(L"ug/m3"), F(L"0~1000"), F(L"0.01"), 2, 0, 1000, 0.001, 0.2, 0.2, 86400, kNoCalPoint, kNoCalPoint, S2V_Linear},
    {82, S(526), S(527), F(L"0~50000"), F(L"1"), 0, 0, 50000, 0.001, 5, 50, 60, 0, kNoCalPoint, S2V_Linear},
    {82, S(526), S(527), F(L"0~10000"), F(L"0.25"), 2, 0, 10000, 0.001, 5, 50, 60, 0, kNoCalPoint, S2V_Linear},
    {82, S(526), S(527), F(L"0~1000"), F(L"0.02"), 2, 0, 1000, 0.001, 5, 50, 60, 0, kNoCalPoint, S2V_Linear},
    {83, S(380), S(492), F(L"+/-20"), F(L"0.01"), 2, -20, 20, kAnyMinRate, kAnyMaxRate, 50, 90, 0, kNoCalPoint, S2V_3_0},
    {84, S(382), S(492), F(L"+/-20"), F(L"0.01"), 2, -20, 20, kAnyMinRate, kAnyMaxRate, 50, 90, 0, kNoCalPoint, S2V_3_0},
    {85, S(607), S(565), F(L"0~100"), F(L"0.1"), 1, 0, 100, 0.001, 2, 2, 120, 50, kNoCalPoint, S2V_Linear},
    {86, S(496), S(497), F(L"0~1000"), F(L"0.25"), 1, 0, 1000, 0.001, 10, 10, 90, 25, kNoCalPoint, S2V_Linear},
    {90, F(L"硫化物含量"), F(L"ppb"), F(L"0~1000"), F(L"1"), 0, 0, 1000, kAnyMinRate, kAnyMaxRate, 100, 60, kNoCalPoint, kNoCalPoint, S2V_90_0},
    {91, S(723), F(L"mol/L"), F(L"0~0.00625"), F(L"0.0000001"), 7, 0, 0.0005, 0.001, 1, 1, 180, 0, kNoCalPoint, S2V_Linear},
    {91, S(724), F(L"%"), F(L"0~0.002"), F(L"0.1"), 6, 0, 0.002, 0.001, 1, 1, 180, 0, kNoCalPoint, S2V_Linear},
    {91, S(723), F(L"mg/L"), F(L"0~20"), F(L"0.01"), 2, 0, 20, 0.001, 1, 1, 180, 0, kNoCalPoint, S2V_Linear},
    {91, S(496), S(497), F(L"0~60"), F(L"0.1"), 1, 0, 60, 0.001, 1, 1, 180, 0, kNoCalPoint, S2V_Linear},
    {98, F(L"Brennow"), F(L""), F(L"uints"), F(L"scale"), 1, 0, 4095, -1, -1, 1, 90, 0, kNoCalPoint, S2V_Linear},
    {99, S(373), S(374), F(L"scale"), F(L"resoluton"), 0, 0, 4095, kAnyMinRate, kAnyMaxRate, 50, 20, kNoCalPoint, kNoCalPoint, S2V_Linear},
};
// clang-format on

// Sensors measuring in another sensor's ranges: the flat parabolic sensor times like the photogate.
struct SharedRanges {
  // sensor gets the rows kRanges lists under rangesOf, while its name, code, flags and category
  // still come from its own id.
  int sensor, rangesOf;
};
// A sensor listed here gets only the rows of rangesOf; MakeSensor skips any rows kRanges might
// hold under the sensor's own id.
constexpr SharedRanges kSharedRanges[] = {{kSensorFlatParabola, kSensorPhotogate}};

// Linear scan where the first match wins; an id not listed maps to itself, so MakeSensor's filter
// then selects the sensor's own rows.
int RangesOf(int id) {
  for (const SharedRanges& shared : kSharedRanges)
    if (shared.sensor == id) return shared.rangesOf;
  return id;
}

// Pads the id to at least two digits: id 7 gives QS-07, id 42 gives QS-42 and id 100 gives QS-100.
// Sixteen wide characters hold the prefix, any int and the terminator, so swprintf does not
// truncate.
std::wstring SensorCode(int id) {
  wchar_t code[16];
  std::swprintf(code, 16, L"QS-%02d", id);
  return code;
}

// Fills an id that has no kSensors row, so Find still returns an entry for it. The entry is named
// invalid for id 0 and reserved otherwise, uses code QS-00, is neither listed nor smoothable, and
// gets one range, which keeps Ranges non-empty and lets FindRange(0) succeed.
std::unique_ptr<SensorType> MakePlaceholder(int id) {
  auto type =
      std::make_unique<SensorType>(id, id == 0 ? L"invalid" : L"reserved", L"QS-00", 0, 0, SensorCategoryOf(id));
  // The quantity names the id, so for id 52 a column built on this placeholder reads id=52,
  // invalid.
  type->Ranges.emplace_back(S2V_Linear, L"id=" + std::to_wstring(id) + L", invalid", L"uints", L"scale", L"resoluton",
                            0, 0, 4095, kAnyMinRate, kAnyMaxRate, 50, 20, kNoCalPoint, kNoCalPoint);
  return type;
}

// Scans all of kRanges for each sensor and keeps their order, so the first matching row becomes
// index 0, the default range. Every kSensors id needs at least one row under the id RangesOf
// returns, or its Ranges stays empty.
std::unique_ptr<SensorType> MakeSensor(const SensorRow& row) {
  auto type = std::make_unique<SensorType>(row.id, Load(row.name), SensorCode(row.id), row.listed, row.smoothable,
                                           SensorCategoryOf(row.id));
  // Resolved once before the scan, so a shared sensor's loop compares against the other sensor's
  // id throughout.
  const int rangesOf = RangesOf(row.id);
  for (const RangeRow& r : kRanges) {
    if (r.sensor != rangesOf) continue;
    // Convert moves to the front to match SensorRange's constructor; each Load runs here, four
    // string lookups per range, in the current language.
    type->Ranges.emplace_back(r.convert, Load(r.quantity), Load(r.unit), Load(r.rangeText), Load(r.resolutionText),
                              r.decimals, r.lower, r.upper, r.minRate, r.maxRate, r.defaultRate, r.defaultDuration,
                              r.calPoint1, r.calPoint2);
  }
  return type;
}

// The lambda runs once, and the language guarantees a single initialization even with concurrent
// first callers. Moving built into the static moves the vector of unique_ptr, so each SensorType
// keeps the address callers may hold.
SensorSet& ProgramSensorSet() {
  static SensorSet set = [] {
    SensorSet built;
    BuildSensorSet(built);
    return built;
  }();
  return set;
}

}  // namespace

// Strings are taken by value and moved into place; members are initialized in declaration order,
// which puts Convert last although it is the first parameter.
SensorRange::SensorRange(SensorConvert convert, std::wstring quantity, std::wstring unit, std::wstring rangeText,
                         std::wstring resolutionText, int decimals, double lower, double upper, double minRate,
                         double maxRate, double defaultRate, double defaultDuration, double calPoint1, double calPoint2)
    : Quantity(std::move(quantity)),
      Unit(std::move(unit)),
      RangeText(std::move(rangeText)),
      ResolutionText(std::move(resolutionText)),
      Decimals(decimals),
      Lower(lower),
      Upper(upper),
      MinRate(minRate),
      MaxRate(maxRate),
      DefaultRate(defaultRate),
      DefaultDuration(defaultDuration),
      CalPoint1(calPoint1),
      CalPoint2(calPoint2),
      Convert(convert) {}

// The cut is at the first occurrence of the suffix, and everything after it is dropped too: with a
// suffix of " Sensor", the Name "Force Sensor Pro" gives "Force". A suffix absent from Name makes
// find return npos, so ShortName is the whole Name.
SensorType::SensorType(int id, std::wstring name, std::wstring code, unsigned char listed, unsigned char smoothable,
                       int category)
    : Id(id), Name(std::move(name)), Code(std::move(code)), Listed(listed), Smoothable(smoothable), Category(category) {
  // Loaded once per constructed entry, placeholders included, so each build looks it up
  // kSensorIdCount times.
  const std::wstring suffix = platform::LoadString(kStringSensorSuffix);
  // An empty suffix is kept away from find, which would match at position 0 and leave ShortName
  // empty.
  const std::size_t cut = suffix.empty() ? std::wstring::npos : Name.find(suffix);
  ShortName = Name.substr(0, cut);
}

// The signed index lets a negative value from a column or a file be refused before the unsigned
// comparison, which would otherwise turn it into a huge index.
const SensorRange* SensorType::FindRange(long long index) const {
  return index >= 0 && static_cast<unsigned long long>(index) < Ranges.size() ? &Ranges[index] : nullptr;
}

void BuildSensorSet(SensorSet& set) {
  // A filled table keeps its entries, so pointers already handed out stay valid; a caller's own
  // set must be cleared before it can be rebuilt.
  if (!set.entries_.empty()) return;
  std::vector<std::unique_ptr<SensorType>> entries;
  entries.reserve(kSensorIdCount);
  // Merge walk that needs kSensors in ascending id order without duplicates. A row that is out of
  // order or repeated never matches again, so from it on every row is ignored and its id becomes a
  // placeholder. Rows with ids at or beyond kSensorIdCount are never used.
  const SensorRow* next = std::begin(kSensors);
  for (int id = 0; id < kSensorIdCount; ++id) {
    if (next != std::end(kSensors) && next->id == id) {
      // next advances only on a match, which keeps the walk aligned across ids without a row, such
      // as 52 to 60.
      entries.push_back(MakeSensor(*next++));
    } else {
      entries.push_back(MakePlaceholder(id));
    }
  }
  // Entries are assigned only after all are built, so an exception from MakeSensor or
  // MakePlaceholder leaves the set empty rather than half filled.
  set.entries_ = std::move(entries);
}

void ClearSensorSet(SensorSet& set) {
  // Destroys every SensorType, so pointers taken earlier from at, Find or FindRange dangle
  // afterwards.
  set.entries_.clear();
}
void ClearSensorSet() {
  // The static in ProgramSensorSet is initialized only once, so afterwards GetSensorSet returns
  // the empty set and FindSensorType gives null for every id.
  ClearSensorSet(ProgramSensorSet());
}

const SensorSet& GetSensorSet() {
  // Every read goes through the function-local static, so whichever call comes first triggers the
  // build.
  return ProgramSensorSet();
}
const SensorType* FindSensorType(long long id) {
  // Gives null for negative ids, for ids at or beyond size(), and for every id once the table has
  // been cleared.
  return GetSensorSet().Find(id);
}
