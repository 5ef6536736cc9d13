// libFuzzer target for the catalogue's two text orders: the general order Find compares with,
// and the report order the reports sort and group by. SQLite sorts, groups and compares with
// them, so each must be a total order on any bytes, malformed UTF-8 included.
//
// Input: three texts taken from the input as slices (start and length from the first six
// bytes), so they often share a beginning, which is where the orders take shortcuts. Checked
// for each order on every pair and the triple:
//   - reflexive: a text equals itself;
//   - antisymmetric: a < b exactly when b > a, a == b exactly when b == a;
//   - transitive: a <= b and b <= c give a <= c, for every ordering of the three.

#include "store/general_collation.h"
#include "store/report_collation.h"

#include <QByteArray>
#include <QByteArrayView>
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

int sign(int v) {
    return (v > 0) - (v < 0);
}

int general(const QByteArray& a, const QByteArray& b) {
    return sign(cw::compareGeneralText(a.constData(), int(a.size()), b.constData(), int(b.size())));
}

int report(const QByteArray& a, const QByteArray& b) {
    return sign(cw::compareReportText(QByteArrayView(a), QByteArrayView(b)));
}

[[noreturn]] void fail(const char* order, const char* what, const QByteArray& a,
                       const QByteArray& b) {
    std::fprintf(stderr, "%s order is not %s for \"%s\" and \"%s\"\n", order, what,
                 a.toHex().constData(), b.toHex().constData());
    std::abort();
}

template <class Compare>
void check(const char* order, Compare compare, const std::array<QByteArray, 3>& t) {
    for (const QByteArray& a : t) {
        if (compare(a, a) != 0) {
            fail(order, "reflexive", a, a);
        }
        for (const QByteArray& b : t) {
            if (compare(a, b) != -compare(b, a)) {
                fail(order, "antisymmetric", a, b);
            }
        }
    }
    static constexpr int kOrders[6][3] = {{0, 1, 2}, {0, 2, 1}, {1, 0, 2},
                                          {1, 2, 0}, {2, 0, 1}, {2, 1, 0}};
    for (const auto& o : kOrders) {
        const QByteArray& a = t[o[0]];
        const QByteArray& b = t[o[1]];
        const QByteArray& c = t[o[2]];
        if (compare(a, b) <= 0 && compare(b, c) <= 0 && compare(a, c) > 0) {
            fail(order, "transitive", a, c);
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 6) {
        return 0;
    }
    const QByteArray pool(reinterpret_cast<const char*>(data + 6), qsizetype(size - 6));
    std::array<QByteArray, 3> texts;
    for (int i = 0; i < 3; ++i) {
        const qsizetype start = pool.isEmpty() ? 0 : data[2 * i] % pool.size();
        const qsizetype length = std::min<qsizetype>(data[2 * i + 1] % 48, pool.size() - start);
        texts[std::size_t(i)] = pool.mid(start, length);
    }
    check("the general", general, texts);
    check("the report", report, texts);
    return 0;
}
