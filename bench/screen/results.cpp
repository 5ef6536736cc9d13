/*
 * Collects samples, counters and labels under a name and a size, then writes them as a table or as
 * JSON. An entry comes into being with the first call that names it, whichever that is, so
 * counters may be set before the first sample. Both outputs follow the order of first mention and
 * pass over entries that have no samples, whose counters and label then do not appear.
 */
#include "results.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>

namespace cw::bench::screen {
namespace {

// Makes a text fit for a JSON string: quotes and backslashes get a backslash, a line break becomes
// a space.
std::string escaped(const std::string& s) {
    std::string out;
    for (const char c : s) {
        if (c == '"' || c == '\\') {
            out += '\\';
        }
        out += c == '\n' ? ' ' : c;
    }
    return out;
}

} // namespace

double median(std::vector<double> values) {
    return percentile(std::move(values), 50);
}

double percentile(std::vector<double> values, double p) {
    if (values.empty()) {
        // Also keeps size() - 1 below from wrapping round on an empty list.
        return NAN;
    }
    std::sort(values.begin(), values.end());
    // The position may fall between two samples and is then interpolated: for 1, 2, 3, 10 at p =
    // 50 it is 1.5, halfway from 2 to 3, which gives 2.5.
    const double at = p / 100.0 * double(values.size() - 1);
    const auto below = std::size_t(std::floor(at));
    // Held at the last sample, since p = 100 would otherwise read one past the end.
    const auto above = std::min(values.size() - 1, below + 1);
    return values[below] + (values[above] - values[below]) * (at - double(below));
}

Results::Figure& Results::figure(const std::string& name, long long size) {
    const auto key = std::make_pair(name, size);
    // The map sorts by name, so the order of first mention is kept apart; each key must enter
    // order_ once or its figure would be printed twice.
    if (!figures_.count(key)) {
        order_.push_back(key);
    }
    return figures_[key];
}

void Results::add(const std::string& name, long long size, double value, const std::string& unit) {
    Figure& f = figure(name, size);
    // The last unit given holds for all the figure's samples, which are not converted.
    f.unit = unit;
    f.samples.push_back(value);
}

void Results::counter(const std::string& name, long long size, const std::string& counter,
                      double value) {
    figure(name, size).counters[counter] = value;
}

void Results::label(const std::string& name, long long size, const std::string& text) {
    figure(name, size).label = text;
}

void Results::print() const {
    std::printf("%-36s %10s %12s %12s %12s %4s\n", "Figure", "Albums", "Median", "Min", "Max", "n");
    for (const auto& key : order_) {
        const Figure& f = figures_.at(key);
        if (f.samples.empty()) {
            continue;
        }
        const auto [low, high] = std::minmax_element(f.samples.begin(), f.samples.end());
        std::printf("%-36s %10lld %9.2f %-2s %9.2f %-2s %9.2f %-2s %4zu", key.first.c_str(),
                    key.second, median(f.samples), f.unit.c_str(), *low, f.unit.c_str(), *high,
                    f.unit.c_str(), f.samples.size());
        for (const auto& [name, value] : f.counters) {
            std::printf(" %s=%.1f", name.c_str(), value);
        }
        std::printf("%s%s\n", f.label.empty() ? "" : " ", f.label.c_str());
    }
    for (const std::string& n : notes_) {
        std::printf("Note: %s\n", n.c_str());
    }
}

bool Results::writeJson(const std::string& path) const {
    std::ofstream out(path);
    out << "{\n  \"context\": {\"executable\": \"bench_screen\", \"notes\": [";
    for (std::size_t i = 0; i < notes_.size(); ++i) {
        out << (i ? ", " : "") << '"' << escaped(notes_[i]) << '"';
    }
    out << "]},\n  \"benchmarks\": [";
    bool first = true;
    int family = 0;
    for (const auto& key : order_) {
        // at() cannot miss: figure() puts each key into order_ and figures_ together.
        const Figure& f = figures_.at(key);
        if (f.samples.empty()) {
            continue;
        }
        const std::string run = key.first + "/" + std::to_string(key.second);
        const auto [low, high] = std::minmax_element(f.samples.begin(), f.samples.end());
        // real_time carries the median whatever it measures, and time_unit is fixed at ms; the
        // true unit, such as MiB, is in cw_unit.
        out << (first ? "\n" : ",\n") << "    {\"name\": \"" << run << "_median\", \"run_name\": \""
            << run << "\", \"run_type\": \"aggregate\", \"aggregate_name\": \"median\", "
            << "\"family_index\": " << family++ << ", \"per_family_instance_index\": 0, "
            << "\"repetitions\": " << f.samples.size() << ", \"iterations\": 1, "
            << "\"real_time\": " << median(f.samples) << ", \"cpu_time\": 0, "
            << "\"time_unit\": \"ms\", \"cw_unit\": \"" << f.unit << "\", \"label\": \""
            << escaped(f.label) << "\", \"min\": " << *low << ", \"max\": " << *high;
        for (const auto& [name, value] : f.counters) {
            // JSON has no NaN or infinity, so such a value is written as -1.
            out << ", \"" << escaped(name) << "\": " << (std::isfinite(value) ? value : -1);
        }
        out << "}";
        first = false;
    }
    out << "\n  ]\n}\n";
    return bool(out);
}

} // namespace cw::bench::screen
