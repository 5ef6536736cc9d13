#pragma once

#include <cups/cups.h>

namespace cw {

// The few calls of libcups that printing makes, from the library loaded on the first print.
// Linked directly, libcups and the nineteen libraries it pulls in (TLS, Kerberos, Avahi...)
// would be read at every start: about 25 ms of a cold start, for a print that most sessions
// never make. Qt's own printing loads it on demand in the same way.
struct CupsLibrary {
    decltype(&cupsGetNamedDest) getNamedDest = nullptr;
    decltype(&cupsPrintFile) printFile = nullptr;
    decltype(&cupsLastErrorString) lastErrorString = nullptr;
    decltype(&cupsFreeDests) freeDests = nullptr;
    decltype(&cupsAddOption) addOption = nullptr;
    decltype(&cupsFreeOptions) freeOptions = nullptr;
};

// Loads the library the first time; throws PrintError saying what is missing when it or one
// of the calls cannot be had.
const CupsLibrary& cupsLibrary();

} // namespace cw
