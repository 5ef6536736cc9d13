/*
 * Builds CSV text at the end of a caller's buffer, which is only ever appended to. A record takes
 * one append call per field, with first set for the opening one, then endCsvRecord.
 */
#include "csv_writer.h"

namespace cw {
namespace {

bool needsQuotes(QByteArrayView utf8) {
    if (utf8.isEmpty()) {
        return true;
    }
    for (const char c : utf8) {
        if (c == ',' || c == '"' || c == '\r' || c == '\n') {
            return true;
        }
    }
    return false;
}

bool startsFormula(QByteArrayView utf8) {
    if (utf8.isEmpty()) {
        return false;
    }
    const char c = utf8.front();
    return c == '=' || c == '+' || c == '-' || c == '@' || c == '\t' || c == '\r';
}

} // namespace

void appendCsvField(QByteArray& out, QByteArrayView utf8, bool first, bool protectFormula) {
    if (protectFormula && startsFormula(utf8)) {
        QByteArray quotedOnce;
        quotedOnce.reserve(utf8.size() + 1);
        quotedOnce += '\'';
        quotedOnce += utf8;
        // Called without protectFormula, so the apostrophe is added once; this call writes the
        // comma and any quotes: -5 becomes '-5.
        appendCsvField(out, quotedOnce, first);
        return;
    }
    if (!first) {
        out += ',';
    }
    if (!needsQuotes(utf8)) {
        out += utf8;
        return;
    }
    out += '"';
    qsizetype from = 0;
    // Each pass copies through a quote and adds a second: a"b comes out as "a""b".
    for (qsizetype at = utf8.indexOf('"'); at >= 0; at = utf8.indexOf('"', from)) {
        out += utf8.sliced(from, at + 1 - from);
        out += '"';
        from = at + 1;
    }
    out += utf8.sliced(from);
    out += '"';
}

void appendCsvNoValue(QByteArray& out, bool first) {
    if (!first) {
        out += ',';
    }
}

void endCsvRecord(QByteArray& out) {
    out += "\r\n";
}

} // namespace cw
