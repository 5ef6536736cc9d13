/*
 * Opens libcups at run time and hands out a table of its entry points. cupsLibrary() runs load()
 * once and keeps the outcome, table or error text, for the rest of the run. A failed load is
 * therefore not tried again: each later call throws a PrintError with the same text.
 */
#include "services/cups_library.h"

#include "services/window_printer.h"

#include <QLibrary>
#include <optional>

namespace cw {
namespace {

struct Loaded {
    CupsLibrary calls;
    QString error; // empty when every call was found
};

Loaded load() {
    Loaded out;
    QLibrary library(QStringLiteral("cups"), 2);
    if (!library.load()) {
        out.error =
            QStringLiteral("the CUPS library cannot be loaded (%1)").arg(library.errorString());
        return out;
    }
    auto resolve = [&library, &out](auto& call, const char* name) {
        // decltype(call) is a reference type here, so the reference is stripped to get the
        // function pointer type to cast to.
        call = reinterpret_cast<std::remove_reference_t<decltype(call)>>(library.resolve(name));
        // Only the first missing name is kept for the message.
        if (!call && out.error.isEmpty()) {
            out.error = QStringLiteral("the CUPS library has no %1").arg(QLatin1String(name));
        }
    };
    resolve(out.calls.getNamedDest, "cupsGetNamedDest");
    resolve(out.calls.printFile, "cupsPrintFile");
    resolve(out.calls.lastErrorString, "cupsLastErrorString");
    resolve(out.calls.freeDests, "cupsFreeDests");
    resolve(out.calls.addOption, "cupsAddOption");
    resolve(out.calls.freeOptions, "cupsFreeOptions");
    // The library stays loaded for the rest of the run: QLibrary does not unload on destruction.
    return out;
}

} // namespace

const CupsLibrary& cupsLibrary() {
    static const Loaded loaded = load();
    if (!loaded.error.isEmpty()) {
        throw PrintError(QStringLiteral("Printing needs CUPS, and %1.").arg(loaded.error));
    }
    return loaded.calls;
}

} // namespace cw
