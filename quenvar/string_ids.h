/*
 * Gives every text id a named unsigned compile-time constant, grouped under comments by the window
 * or feature that shows the text. Numbers do not follow the order of the file, and groups
 * interleave: the meter-pane ids 122 and 123 sit between the graph id 121 and the
 * special-experiment id 124. A free number therefore has to be checked against the whole file, not
 * just its group. A few constants name the first id of a run that continues to the id in their
 * comment, and several trailing comments give the placeholders a text carries.
 */
#pragma once
// The ids of Quenvar's texts in resources/quenvar/strings/, each named once for all of Quenvar's
// code. The build stops when an id here has no English text (cmake/check_string_ids.cmake), so
// keep one declaration a line, in the form below. Dialog labels, menus and command texts take
// their ids in the resources; the sensor table and the colour palette keep theirs in their rows.

// Application and document.
constexpr unsigned kStringAppTitle = 57344;
// All seven fields live in this one text, so changing one field means editing that text while
// keeping the other fields and their order in place.
constexpr unsigned kStringDocTemplate = 128;  // name, -, -, filter, extension, file type, file type
constexpr unsigned kStringUntitled = 203;
constexpr unsigned kStringIncompatibleFile = 204;
constexpr unsigned kStringNoAngleBrackets = 205;
constexpr unsigned kStringSaveFailed = 206;
constexpr unsigned kStringTooLargeToSave = 8083;
// %1 is a positional insert, so a translation may move it anywhere in its sentence.
constexpr unsigned kStringAskToSave = 61442;  // "Save changes to %1?"
constexpr unsigned kStringAskLanguageSwitch = 681;
constexpr unsigned kStringBusyNoOpen = 8010;
constexpr unsigned kStringMayNotOpenCollectors = 8011;
constexpr unsigned kStringNotice = 8061;
constexpr unsigned kStringNoHelpPage = 8082;    // the page looked for
constexpr unsigned kStringNoHelpOpener = 8084;  // the page

// The main window.
constexpr unsigned kStringStandardToolbar = 230;
constexpr unsigned kStringCannotStart = 231;
constexpr unsigned kStringSpecialExperiment = 232;
constexpr unsigned kStringMenuBar = 229;

// The customisation sheet of the tool bar and menus.
constexpr unsigned kStringCustomizeCommands = 8601;
constexpr unsigned kStringCustomizeOptions = 8602;
constexpr unsigned kStringAllCommands = 8620;
constexpr unsigned kStringBuiltInMenus = 8621;
constexpr unsigned kStringNewMenu = 8622;
constexpr unsigned kStringSeparator = 8623;
constexpr unsigned kStringResetCommandBars = 8624;

// Data sets and columns: names the program gives, limits, generated values.
constexpr unsigned kStringColumn = 217;
constexpr unsigned kStringDataSet = 218;
constexpr unsigned kStringNoSetWhileBusy = 219;
constexpr unsigned kStringTooManySets = 220;
constexpr unsigned kStringTooManyColumns = 221;
constexpr unsigned kStringMonths = 326;
constexpr unsigned kStringWeekdays = 327;
constexpr unsigned kStringLiquids = 328;
constexpr unsigned kStringDefaultColumnX = 346;
constexpr unsigned kStringDefaultColumnY = 347;
constexpr unsigned kStringDefaultDataSet = 348;
constexpr unsigned kStringDefaultFontFace = 349;

// Formula columns and the formula editor's pick lists.
constexpr unsigned kStringDerivativeArguments = 127;
constexpr unsigned kStringTypeAnExpression = 322;
constexpr unsigned kStringUnresolvedName = 323;
constexpr unsigned kStringCircularReference = 324;
constexpr unsigned kStringCannotParse = 325;
constexpr unsigned kStringFunctionsPick = 320;
constexpr unsigned kStringVariablesPick = 321;
// The entry run covers 42 ids, and the tip run begins at the very next id, 442. Adding a function
// entry therefore needs the tip run moved, not just the entry run lengthened.
constexpr unsigned kStringFunctionEntries = 400;  // to 441
// The tip run ends at 482, below the special-experiment captions that begin at 496.
constexpr unsigned kStringFunctionTips = 442;     // to 482

// Curve fits: the equation list and the fit box's texts.
constexpr unsigned kStringFitEquations = 302;  // to 319, by fit type
constexpr unsigned kStringFitNotSatisfied = 172;
constexpr unsigned kStringFitFor = 174;
constexpr unsigned kStringFitResult = 175;
constexpr unsigned kStringFitIntercept = 176;
constexpr unsigned kStringFitAcceleration = 177;
constexpr unsigned kStringFitFrequency = 178;
constexpr unsigned kStringFitPeriod = 179;

// Sampling rates and durations.
constexpr unsigned kStringSamplesPerSecond = 265;
constexpr unsigned kStringHours = 266;
constexpr unsigned kStringMinutes = 267;
constexpr unsigned kStringSeconds = 268;
constexpr unsigned kStringMilliseconds = 269;
constexpr unsigned kStringNotLimited = 270;

// Sensor columns and collection control.
constexpr unsigned kStringThirdGate = 207;
constexpr unsigned kStringPairMode = 208;
constexpr unsigned kStringSingleMode = 209;
constexpr unsigned kStringTimeDiff = 210;
constexpr unsigned kStringSecondsUnit = 211;  // "s"
constexpr unsigned kStringNotMoreThan = 212;
constexpr unsigned kStringSensors = 213;
constexpr unsigned kStringAnd = 214;
constexpr unsigned kStringNotTogether = 215;
constexpr unsigned kStringTime = 216;
constexpr unsigned kStringNeedOf = 344;
constexpr unsigned kStringNoNeedOf = 345;
// A name such as "Force Sensor" loses the suffix and leaves "Force". The leading space in the
// suffix keeps a trailing space off the short name.
constexpr unsigned kStringSensorSuffix = 622;  // " Sensor", cut off a name to give the short name

// Acquisition windows: calibration, collection options, cell constant, sensor status bar and
// sensor selection.
constexpr unsigned kStringNothingToCalibrate = 101;
constexpr unsigned kStringBadOriginal = 102;
constexpr unsigned kStringBadCalibrated = 103;
constexpr unsigned kStringSameOriginals = 104;
constexpr unsigned kStringSameCalibrated = 105;
constexpr unsigned kStringNotRising = 106;
constexpr unsigned kStringEnable = 107;
constexpr unsigned kStringDisable = 108;
constexpr unsigned kStringEventSensors = 109;
constexpr unsigned kStringSpecialSensor = 110;
constexpr unsigned kStringAnalogSensors = 111;
constexpr unsigned kStringByEvents = 112;
constexpr unsigned kStringByTime = 113;
constexpr unsigned kStringManual = 114;
constexpr unsigned kStringByCondition = 115;
constexpr unsigned kStringSelectColumn = 116;
constexpr unsigned kStringThresholdInvalid = 117;
constexpr unsigned kStringAllEventSensors = 627;
constexpr unsigned kStringCellConstantInvalid = 118;
constexpr unsigned kStringCellConstantOutOfRange = 119;
constexpr unsigned kStringNoDevice = 240;
constexpr unsigned kStringNoSensor = 241;
constexpr unsigned kStringTimeBasedMode = 242;
constexpr unsigned kStringManualMode = 243;
constexpr unsigned kStringSpecialMode = 244;
constexpr unsigned kStringConditionMode = 245;
constexpr unsigned kStringEventsMode = 246;
// The trailing space in the text lets the value follow the caption directly, as in "Time: 12.5".
constexpr unsigned kStringTimeCaption = 247;  // "Time: "
constexpr unsigned kStringNoEnvironment = 698;
constexpr unsigned kStringEnvironmentSizing = 699;
constexpr unsigned kStringEnvironment = 700;
constexpr unsigned kStringNoSatellite = 701;
constexpr unsigned kStringFix2D = 702;
constexpr unsigned kStringFix3D = 703;
constexpr unsigned kStringEast = 704;
constexpr unsigned kStringWest = 705;
constexpr unsigned kStringSouth = 706;
constexpr unsigned kStringNorth = 707;
constexpr unsigned kStringMissed = 248;
constexpr unsigned kStringCellConstant = 249;
constexpr unsigned kStringCellConstantEnd = 250;
constexpr unsigned kStringAutoDetectOn = 251;
constexpr unsigned kStringCollectingSensors = 252;
constexpr unsigned kStringCollectingScales = 253;

// Collector connection, network search and firmware upgrade.
constexpr unsigned kStringConnectDefaultAddress = 8204;
constexpr unsigned kStringConnectPortNotNumber = 8211;
constexpr unsigned kStringConnectPortRange = 8212;
constexpr unsigned kStringSearchRangeTooLong = 8213;
constexpr unsigned kStringUpgradeRunning = 8220;
constexpr unsigned kStringUpgradeOpenFailed = 8221;
constexpr unsigned kStringUpgradeIoFailed = 8222;
constexpr unsigned kStringUpgradeImageEmpty = 8223;
constexpr unsigned kStringUpgradeImageTooLarge = 8224;
constexpr unsigned kStringFileNotFound = 8225;
constexpr unsigned kStringFileAccessDenied = 8226;
constexpr unsigned kStringFileReadError = 8227;

// Graphs: the chart overlay, graph boxes, graph tools, fits and the graph dialogs.
constexpr unsigned kStringPictureFilter = 126;
constexpr unsigned kStringPictureNotSaved = 8310;
constexpr unsigned kStringCoordinate = 150;
constexpr unsigned kStringSlope = 151;
constexpr unsigned kStringFitOptions = 152;
constexpr unsigned kStringExamineOptions = 153;
constexpr unsigned kStringIntegralOptions = 154;
constexpr unsigned kStringStatisticsOptions = 155;
constexpr unsigned kStringAddCallout = 156;
constexpr unsigned kStringCalloutOptions = 157;
constexpr unsigned kStringLeftAnchor = 158;
constexpr unsigned kStringRightAnchor = 159;
constexpr unsigned kStringPointAnchor = 160;
constexpr unsigned kStringHintData = 161;
constexpr unsigned kStringHintAxis = 162;
constexpr unsigned kStringHintXMin = 163;
constexpr unsigned kStringHintXMax = 164;
constexpr unsigned kStringHintYMin = 165;
constexpr unsigned kStringHintYMax = 166;
constexpr unsigned kStringAxisValueInvalid = 167;
constexpr unsigned kStringAxisValueNotBelowMax = 168;
constexpr unsigned kStringAxisValueNotAboveMin = 169;
constexpr unsigned kStringNoFitYet = 120;
constexpr unsigned kStringBadFitExpression = 121;
constexpr unsigned kStringNoCurvesToFit = 170;
constexpr unsigned kStringNoDataToFit = 171;
constexpr unsigned kStringNoMoreFits = 180;
constexpr unsigned kStringNoCurvesToIntegrate = 181;
constexpr unsigned kStringIntegralFor = 182;
constexpr unsigned kStringIntegral = 183;
constexpr unsigned kStringNoDataToIntegrate = 184;
constexpr unsigned kStringNoCurvesForStatistics = 185;
constexpr unsigned kStringStatisticsFor = 186;
constexpr unsigned kStringMin = 187;
constexpr unsigned kStringAt = 188;
constexpr unsigned kStringMax = 189;
constexpr unsigned kStringSum = 190;
constexpr unsigned kStringSamples = 191;
constexpr unsigned kStringAverage = 192;
constexpr unsigned kStringNoDataForStatistics = 193;
constexpr unsigned kStringCalloutText = 194;
constexpr unsigned kStringSlopeSample = 195;
constexpr unsigned kStringSlopeUnknown = 196;
constexpr unsigned kStringScalingItems = 356;
constexpr unsigned kStringGraphTypeItems = 357;
constexpr unsigned kStringPlotStyleItems = 358;

// Meter panes.
constexpr unsigned kStringLimitInvalid = 122;
constexpr unsigned kStringLimitOutOfRange = 123;
constexpr unsigned kStringMeterStyleItems = 359;
constexpr unsigned kStringAlarmSideItems = 360;

// Table panes: export, sort and statistics.
constexpr unsigned kStringCannotCreate = 202;
constexpr unsigned kStringExportTitle = 254;
constexpr unsigned kStringExportFilter = 255;
constexpr unsigned kStringNothingToSort = 256;
constexpr unsigned kStringLongSort = 257;
constexpr unsigned kStringSortQuestion = 258;
constexpr unsigned kStringNoValidData = 259;
constexpr unsigned kStringMaxPrefix = 260;
constexpr unsigned kStringMinPrefix = 261;
constexpr unsigned kStringAveragePrefix = 262;
constexpr unsigned kStringSumPrefix = 263;
// Both %d take integers in order, the first row before the last, so 1 and 20 give "(from 1 to
// 20)".
constexpr unsigned kStringRowRange = 264;  // "(from %d to %d)"

// Page bar, replay bar, guidance page and report editor.
constexpr unsigned kStringRtfFilter = 198;
constexpr unsigned kStringUnreadable = 199;
constexpr unsigned kStringBracketsConverted = 200;
constexpr unsigned kStringGuidanceSuffix = 201;
constexpr unsigned kStringPageLimit = 227;
constexpr unsigned kStringAskDeletePage = 228;
constexpr unsigned kStringCannotReplay = 233;
constexpr unsigned kStringReplayNoColumn = 234;
constexpr unsigned kStringReplayNoData = 235;
constexpr unsigned kStringGo = 236;
constexpr unsigned kStringStop = 237;
constexpr unsigned kStringNoTemplate = 238;
constexpr unsigned kStringDiscardReport = 239;
constexpr unsigned kStringReportSuffix = 329;
constexpr unsigned kStringReportDateFormat = 330;
constexpr unsigned kStringTemplateName = 693;

// Options dialog, data browser, data-set and column panels. 225 asks when leaving a page of the
// options dialog, 301 when leaving a panel inside the data browser.
constexpr unsigned kStringSensorsPage = 222;
constexpr unsigned kStringCollectionPage = 223;
constexpr unsigned kStringBrowserPage = 224;
constexpr unsigned kStringSaveModifiedOptions = 225;
constexpr unsigned kStringSaveModifiedPanel = 301;
constexpr unsigned kStringManualColumn = 271;
constexpr unsigned kStringCalculatedColumn = 272;
constexpr unsigned kStringSensorColumn = 273;
constexpr unsigned kStringTimeColumn = 274;
constexpr unsigned kStringSpecialColumn = 275;
constexpr unsigned kStringBadParameter = 276;
constexpr unsigned kStringIncrementLabel = 277;
constexpr unsigned kStringCountLabel = 278;
constexpr unsigned kStringTimeExplanation = 279;
constexpr unsigned kStringTimeDiffExplanation = 280;
constexpr unsigned kStringOtherSpecialExplanation = 281;
constexpr unsigned kStringSensorTypeLabel = 282;
constexpr unsigned kStringDeviceMissed = 283;
constexpr unsigned kStringDeviceLabel = 284;
constexpr unsigned kStringRangeLabel = 285;
constexpr unsigned kStringResolutionLabel = 286;
constexpr unsigned kStringMaxRateLabel = 287;
constexpr unsigned kStringRateUnits = 288;
constexpr unsigned kStringYes = 289;
constexpr unsigned kStringNo = 290;
// A strftime-style pattern with the month before the day and a 24-hour clock (%H), so a
// translation changes the order of the fields by changing this text.
constexpr unsigned kStringAddedFormat = 291;  // "%m-%d-%Y %H:%M:%S"
constexpr unsigned kStringNameEmpty = 292;
constexpr unsigned kStringNameTaken = 293;
constexpr unsigned kStringDefaultSetStays = 294;
constexpr unsigned kStringDeleteSetBefore = 295;
constexpr unsigned kStringDeleteSetAfter = 296;
constexpr unsigned kStringTimeColumnStays = 297;
constexpr unsigned kStringSensorColumnStays = 298;
constexpr unsigned kStringDeleteColumnBefore = 299;
constexpr unsigned kStringDeleteColumnAfter = 300;
constexpr unsigned kStringPointSizeItems = 352;
constexpr unsigned kStringPrecisionItems = 353;
constexpr unsigned kStringEditableItems = 354;
constexpr unsigned kStringGenerateItems = 355;

// Special experiments: the exit rule, the stations' captions, the radiation counter's axes.
constexpr unsigned kStringCannotLeaveSpecial = 124;
constexpr unsigned kStringAskLeaveSpecial = 125;
constexpr unsigned kStringTempCaption = 496;
constexpr unsigned kStringPressureCaption = 501;
constexpr unsigned kStringIlluminanceCaption = 526;
constexpr unsigned kStringHumidityCaption = 607;
constexpr unsigned kStringNoiseCaption = 727;
constexpr unsigned kStringRadiationTimeAxis = 679;
constexpr unsigned kStringRadiationCountAxis = 680;
// Two-dimensional motion.
constexpr unsigned kStringNeedWholeWave = 363;
constexpr unsigned kStringUnreasonableData = 364;
constexpr unsigned kStringSetOriginPoint = 685;
constexpr unsigned kStringCancelOriginPoint = 686;
// %d takes an int, so 3 gives "Index 3".
constexpr unsigned kStringRunIndex = 691;      // "Index %d"
// %f prints six decimals by default, so 9.8 shows as "Gravitational Acceleration=9.800000".
constexpr unsigned kStringGravityLabel = 692;  // "Gravitational Acceleration=%f"

// Light distribution and pulse oximetry.
constexpr unsigned kStringLightScreenAxis = 682;
constexpr unsigned kStringLightBrightnessAxis = 683;
constexpr unsigned kStringPleaseSelect = 684;
constexpr unsigned kStringProbeFailure = 331;
constexpr unsigned kStringFingerClipEmpty = 332;
constexpr unsigned kStringSearchingPulse = 333;
constexpr unsigned kStringNoPulseSignal = 334;
constexpr unsigned kStringTemperatureProbeOff = 335;
constexpr unsigned kStringPulseWaveCaption = 336;
constexpr unsigned kStringPulseCaption = 338;
constexpr unsigned kStringSpO2Caption = 340;
constexpr unsigned kStringTemperatureCaption = 342;

// Online files: the resource-server dialog and its add-course, add-server and upload dialogs.
constexpr unsigned kStringServerErrors = 628;  // codes 1 to 6 and 8 to 12 in order, to 638
constexpr unsigned kStringAcquiring = 639;
constexpr unsigned kStringAskRemoveServer = 640;  // "%s": the server's caption
constexpr unsigned kStringConnectFirst = 641;
constexpr unsigned kStringAskUserName = 642;
constexpr unsigned kStringAskLargeFile = 643;
constexpr unsigned kStringCopyFailed = 644;
constexpr unsigned kStringCopyGone = 645;
constexpr unsigned kStringQueuedAlready = 646;
constexpr unsigned kStringDownloadingAlready = 647;
constexpr unsigned kStringConnectToAddCourse = 648;
constexpr unsigned kStringWaitForServerInfo = 649;
constexpr unsigned kStringAskDeleteCourse = 650;  // "%s": the course
constexpr unsigned kStringConnectToUpload = 651;
constexpr unsigned kStringSaveBeforeUpload = 652;
constexpr unsigned kStringNoCourseChosen = 653;
constexpr unsigned kStringNameTakenInCourse = 654;  // "%s": the file's name
constexpr unsigned kStringStudentCaption = 655;
constexpr unsigned kStringSubmit = 656;
constexpr unsigned kStringTeacherCaption = 657;
constexpr unsigned kStringDistribute = 658;
constexpr unsigned kStringDownloadPackage = 659;
constexpr unsigned kStringNoUserName = 660;
constexpr unsigned kStringStudentMark = 661;
constexpr unsigned kStringTeacherMark = 662;
constexpr unsigned kStringRowOpen = 663;
constexpr unsigned kStringRowWaiting = 664;
constexpr unsigned kStringRowDownload = 665;
constexpr unsigned kStringCourseNameEmpty = 667;
constexpr unsigned kStringCourseNameBlank = 668;
constexpr unsigned kStringCourseNameSeparators = 669;
constexpr unsigned kStringCourseNameIllegal = 670;
constexpr unsigned kStringCourseNameTooLong = 671;
constexpr unsigned kStringCourseExists = 672;
constexpr unsigned kStringCourseCancelled = 673;
constexpr unsigned kStringUploadDisconnected = 674;
constexpr unsigned kStringUploadBusy = 675;
constexpr unsigned kStringUploadError = 676;
constexpr unsigned kStringUploadNotSent = 677;
constexpr unsigned kStringUploadTimedOut = 678;
constexpr unsigned kStringServerProperty = 694;
constexpr unsigned kStringServerExists = 695;
constexpr unsigned kStringCloudServerComment = 697;
constexpr unsigned kStringServerGroup = 8805;
constexpr unsigned kStringPortRange = 8821;
constexpr unsigned kStringBadServerAddress = 8822;
constexpr unsigned kStringServerListFull = 8823;
