#pragma once
// The ids of the language dialog's texts. Its template (resources/language/dialogs/130.txt)
// takes them from the table of each program that carries it, so the build checks them against
// the English tables of Pellune and Dravik (cmake/check_string_ids.cmake); keep one declaration
// a line, in the form below.

constexpr unsigned kStringLanguageTitle = 1300;
constexpr unsigned kStringLanguageLabel = 1301;
constexpr unsigned kStringLanguageRestartNote = 1302;
constexpr unsigned kStringLanguageOk = 1303;
constexpr unsigned kStringLanguageCancel = 1304;
