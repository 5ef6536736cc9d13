#pragma once

#include <map>
#include <string>
#include <vector>

namespace cw::bench::screen {

// The driver's figures: samples per figure and size, reported as medians in Google
// Benchmark's JSON, so summarise.py reads them beside every other program's.
class Results {
public:
    // unit: "ms" or "MiB".
    void add(const std::string& name, long long size, double value, const std::string& unit = "ms");
    // A number shown beside the figure (its last value is kept).
    void counter(const std::string& name, long long size, const std::string& counter, double value);
    void label(const std::string& name, long long size, const std::string& text);
    void note(const std::string& text) { notes_.push_back(text); }

    void print() const;
    bool writeJson(const std::string& path) const;

private:
    struct Figure {
        std::string unit = "ms";
        std::vector<double> samples;
        std::map<std::string, double> counters;
        std::string label;
    };
    std::vector<std::pair<std::string, long long>> order_;
    std::map<std::pair<std::string, long long>, Figure> figures_;
    std::vector<std::string> notes_;

    Figure& figure(const std::string& name, long long size);
};

double median(std::vector<double> values);
double percentile(std::vector<double> values, double p);

} // namespace cw::bench::screen
