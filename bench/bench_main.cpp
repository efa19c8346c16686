// The benchmarks' main: Google Benchmark's own run, then a summary of the
// cost of one call of each benchmark (one frame, one stage, one quad) and its
// ratio to the floor, a memset plus a memcpy of one plane, measured in the same
// run. With --benchmark_repetitions the summary gives the median and the
// fastest repetition, each against the floor's median and fastest.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

// Nanoseconds per call of one benchmark: of its only run, or the median and
// the fastest of its repetitions.
struct Measured {
    double single = 0;
    double median = 0;
    double fastest = 0;
    bool repeated() const { return median > 0; }
};

// Passes everything on to the display reporter and keeps each benchmark's
// time per call (real time).
class SummaryReporter : public benchmark::BenchmarkReporter {
public:
    SummaryReporter(benchmark::BenchmarkReporter* display, std::FILE* out) : display_(display), out_(out) {}

    bool ReportContext(const Context& context) override { return display_->ReportContext(context); }

    void ReportRuns(const std::vector<Run>& runs) override {
        display_->ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.error_occurred || run.iterations == 0) continue;
            const auto calls = run.counters.find("calls");
            const double per_iteration =
                calls == run.counters.end() || calls->second.value <= 0 ? 1 : calls->second.value;
            // An aggregate keeps the iterations of one repetition.
            const double ns = run.real_accumulated_time / static_cast<double>(run.iterations) * 1e9 / per_iteration;
            const std::string name = run.run_name.function_name;
            if (measured_.find(name) == measured_.end()) order_.push_back(name);
            Measured& m = measured_[name];
            if (run.run_type == Run::RT_Iteration)
                m.single = ns;
            else if (run.aggregate_name == "median")
                m.median = ns;
            else if (run.aggregate_name == "min")
                m.fastest = ns;
        }
    }

    void Finalize() override {
        display_->Finalize();
        print_summary();
    }

private:
    static const char* target_of(const std::string& name) {
        return name == "solid_frame" ? "4" : name == "glenz_frame" ? "6" : "";
    }

    static double ratio(double ns, double floor) { return floor > 0 ? ns / floor : 0; }

    void print_summary() const {
        const auto found = measured_.find("floor_memset_memcpy");
        const Measured floor = found != measured_.end() ? found->second : Measured{};
        const bool repeated = floor.repeated();
        if (repeated) {
            std::fprintf(out_, "\n%-26s %12s %8s %12s %8s %7s\n", "per call", "median ns", "x floor", "fastest ns",
                         "x floor", "target");
        } else {
            std::fprintf(out_, "\n%-26s %12s %8s %7s\n", "per call", "ns", "x floor", "target");
        }
        for (const std::string& name : order_) {
            const Measured& m = measured_.at(name);
            if (repeated) {
                std::fprintf(out_, "%-26s %12.1f %8.3f %12.1f %8.3f %7s\n", name.c_str(), m.median,
                             ratio(m.median, floor.median), m.fastest, ratio(m.fastest, floor.fastest),
                             target_of(name));
            } else {
                std::fprintf(out_, "%-26s %12.1f %8.3f %7s\n", name.c_str(), m.single, ratio(m.single, floor.single),
                             target_of(name));
            }
        }
        if (found == measured_.end()) std::fprintf(out_, "(the floor did not run: no ratios)\n");
    }

    benchmark::BenchmarkReporter* display_;
    std::FILE* out_;
    std::map<std::string, Measured> measured_;
    std::vector<std::string> order_;
};

}  // namespace

int main(int argc, char** argv) {
    // Any format but the console's goes to standard output untouched; the
    // summary then goes to standard error.
    bool console = true;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--benchmark_format=", 19) == 0 && std::strcmp(argv[i] + 19, "console") != 0)
            console = false;
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    std::unique_ptr<benchmark::BenchmarkReporter> display(benchmark::CreateDefaultDisplayReporter());
    SummaryReporter reporter(display.get(), console ? stdout : stderr);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
