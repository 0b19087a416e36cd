#pragma once
// Conversion routines: one raw reading of a collector input to a value of a measuring range.
//
// Every routine has the same signature, so a measuring range can name it by pointer:
//   raw      the whole-number reading: the 12-bit count 0-4095 of an analog input, up to 65535
//            for readings decoded from events or data blocks;
//   lower,   the range's limits (used only by the routines that scale between them);
//   upper
//   variant  the sensor's variant byte from the collector's identification reply, 0 for
//            readings the channel decoded itself.
// The routines neither clamp to the range nor return the no-value marker; the channel clamps
// after calibration. They are pure, except that S2V_5_0 counts (and logs the first few) calls
// with a variant byte it does not expect.
using SensorConvert = double (*)(double raw, double lower, double upper, unsigned char variant);

// Shared by many ranges.
double S2V_Linear(double raw, double lower, double upper, unsigned char variant);
double S2V_Identity(double raw, double lower, double upper, unsigned char variant);

// Bipolar analog front end, scaled.
double S2V_1_0(double raw, double lower, double upper, unsigned char variant);
double S2V_1_1(double raw, double lower, double upper, unsigned char variant);
double S2V_1_2(double raw, double lower, double upper, unsigned char variant);
double S2V_2_1(double raw, double lower, double upper, unsigned char variant);
double S2V_2_2(double raw, double lower, double upper, unsigned char variant);
double S2V_3_0(double raw, double lower, double upper, unsigned char variant);
double S2V_3_1(double raw, double lower, double upper, unsigned char variant);
double S2V_3_2(double raw, double lower, double upper, unsigned char variant);
double S2V_3_3(double raw, double lower, double upper, unsigned char variant);
double S2V_4_0(double raw, double lower, double upper, unsigned char variant);
double S2V_4_1(double raw, double lower, double upper, unsigned char variant);
double S2V_4_2(double raw, double lower, double upper, unsigned char variant);
double S2V_11_0(double raw, double lower, double upper, unsigned char variant);
double S2V_12_0(double raw, double lower, double upper, unsigned char variant);
double S2V_13_0(double raw, double lower, double upper, unsigned char variant);
double S2V_19_0(double raw, double lower, double upper, unsigned char variant);
double S2V_19_1(double raw, double lower, double upper, unsigned char variant);
double S2V_19_2(double raw, double lower, double upper, unsigned char variant);
double S2V_19_3(double raw, double lower, double upper, unsigned char variant);

// Bipolar front end whose sign depends on the sensor's variant byte.
double S2V_11_1(double raw, double lower, double upper, unsigned char variant);
double S2V_12_1(double raw, double lower, double upper, unsigned char variant);
double S2V_13_1(double raw, double lower, double upper, unsigned char variant);

// Linear between the range's limits, some truncated to a step.
double S2V_17_1(double raw, double lower, double upper, unsigned char variant);
double S2V_20_0(double raw, double lower, double upper, unsigned char variant);
double S2V_25_0(double raw, double lower, double upper, unsigned char variant);
double S2V_28_0(double raw, double lower, double upper, unsigned char variant);

// Scale and offset of the raw reading.
double S2V_14_0(double raw, double lower, double upper, unsigned char variant);
double S2V_15_0(double raw, double lower, double upper, unsigned char variant);
double S2V_16_0(double raw, double lower, double upper, unsigned char variant);
double S2V_16_1(double raw, double lower, double upper, unsigned char variant);
double S2V_18_0(double raw, double lower, double upper, unsigned char variant);
double S2V_18_1(double raw, double lower, double upper, unsigned char variant);
double S2V_18_2(double raw, double lower, double upper, unsigned char variant);
double S2V_31_0(double raw, double lower, double upper, unsigned char variant);
double S2V_33_0(double raw, double lower, double upper, unsigned char variant);
double S2V_62_0(double raw, double lower, double upper, unsigned char variant);
double S2V_74_0(double raw, double lower, double upper, unsigned char variant);
double S2V_90_0(double raw, double lower, double upper, unsigned char variant);

// Linear with fixed values outside the sensor's span.
double S2V_9_0(double raw, double lower, double upper, unsigned char variant);
double S2V_24_0(double raw, double lower, double upper, unsigned char variant);
double S2V_29_0(double raw, double lower, double upper, unsigned char variant);
double S2V_30_0(double raw, double lower, double upper, unsigned char variant);
double S2V_32_0(double raw, double lower, double upper, unsigned char variant);
double S2V_38_0(double raw, double lower, double upper, unsigned char variant);
double S2V_61_0(double raw, double lower, double upper, unsigned char variant);

// Ion-selective electrodes.
double S2V_39_0(double raw, double lower, double upper, unsigned char variant);
double S2V_40_0(double raw, double lower, double upper, unsigned char variant);
double S2V_41_0(double raw, double lower, double upper, unsigned char variant);

// Conductivity and salinity.
double S2V_21_0(double raw, double lower, double upper, unsigned char variant);
double S2V_21_1(double raw, double lower, double upper, unsigned char variant);
double S2V_21_2(double raw, double lower, double upper, unsigned char variant);
double S2V_22_0(double raw, double lower, double upper, unsigned char variant);
double S2V_22_1(double raw, double lower, double upper, unsigned char variant);
double S2V_22_2(double raw, double lower, double upper, unsigned char variant);

// Temperature and pressure.
double S2V_5_0(double raw, double lower, double upper, unsigned char variant);
double S2V_6_0(double raw, double lower, double upper, unsigned char variant);
double S2V_7_0(double raw, double lower, double upper, unsigned char variant);
double S2V_8_0(double raw, double lower, double upper, unsigned char variant);

// Where the conversion routines send their information records (level 2). The application
// points it at its main logger at start-up; until then nothing is logged. Either pointer may be
// null.
struct ConversionLog {
  bool (*takesInfo)() = nullptr;  // does the logger take records of level 2 now?
  void (*writeInfo)(const char* text) = nullptr;
};
void SetConversionLog(const ConversionLog& log);

// How many temperature readings (S2V_5_0) came with a variant byte other than the thermistor's
// 10, since the process started. Only the first six are logged.
unsigned long TemperatureVariantMismatches();
