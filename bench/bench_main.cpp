// The benchmarks' main: Google Benchmark's own run, then a summary of the
// cost of one call of each benchmark (one frame, one stage, one quad) and its
// ratio to the floor, a memset plus a memcpy of one plane, measured in the same
// run. With repetitions the summary takes the medians.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

struct Measured {
    double ns_per_call = 0;  // real time
    bool from_median = false;
};

// Passes everything on to the display reporter and keeps each benchmark's
// time per call.
class SummaryReporter : public benchmark::BenchmarkReporter {
public:
    explicit SummaryReporter(benchmark::BenchmarkReporter* display) : display_(display) {}

    bool ReportContext(const Context& context) override { return display_->ReportContext(context); }

    void ReportRuns(const std::vector<Run>& runs) override {
        display_->ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.error_occurred || run.iterations == 0) continue;
            const bool median = run.run_type == Run::RT_Aggregate;
            if (median && run.aggregate_name != "median") continue;
            const auto calls = run.counters.find("calls");
            const double per_call = calls == run.counters.end() || calls->second.value <= 0 ? 1 : calls->second.value;
            const std::string name = run.run_name.function_name;
            Measured& m = measured_[name];
            if (m.from_median && !median) continue;
            if (order_.empty() || measured_.size() > order_.size()) order_.push_back(name);
            // An aggregate keeps the iterations of one repetition.
            m.ns_per_call = run.real_accumulated_time / static_cast<double>(run.iterations) * 1e9 / per_call;
            m.from_median = median;
        }
    }

    void Finalize() override {
        display_->Finalize();
        print_summary();
    }

private:
    void print_summary() const {
        std::FILE* out = summary_to_stderr ? stderr : stdout;
        const auto floor = measured_.find("floor_memset_memcpy");
        std::fprintf(out, "\n%-28s %14s %10s %8s\n", "per call", "ns", "x floor", "target");
        for (const std::string& name : order_) {
            const Measured& m = measured_.at(name);
            const char* target = name == "solid_frame" ? "4" : name == "glenz_frame" ? "6" : "";
            if (floor != measured_.end() && floor->second.ns_per_call > 0) {
                std::fprintf(out, "%-28s %14.1f %10.3f %8s\n", name.c_str(), m.ns_per_call,
                             m.ns_per_call / floor->second.ns_per_call, target);
            } else {
                std::fprintf(out, "%-28s %14.1f %10s %8s\n", name.c_str(), m.ns_per_call, "-", target);
            }
        }
    }

    benchmark::BenchmarkReporter* display_;
    std::map<std::string, Measured> measured_;
    std::vector<std::string> order_;

public:
    bool summary_to_stderr = false;
};

}  // namespace

int main(int argc, char** argv) {
    // Anything but the console format goes to stdout untouched; the summary
    // then goes to standard error.
    bool console = true;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--benchmark_format=", 19) == 0 && std::strcmp(argv[i] + 19, "console") != 0)
            console = false;
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    std::unique_ptr<benchmark::BenchmarkReporter> display(benchmark::CreateDefaultDisplayReporter());
    SummaryReporter reporter(display.get());
    reporter.summary_to_stderr = !console;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
