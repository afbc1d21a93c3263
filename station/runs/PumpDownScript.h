#pragma once

#include <algorithm>
#include <cmath>
#include <optional>
#include <string_view>
#include <vector>

// Plain C++ only: the simulated monitor plays these scripts too.
namespace pravolix {

// A pump-down as a chamber with a pump of constant speed follows it: from
// `from` towards `floor` with time constant `tauSeconds` (V/S). A leak or a
// gas load lifts the floor.
struct PumpDownShape {
    double from = 760;
    double floor = 15;
    double tauSeconds = 60;

    double pressureAt(double seconds) const {
        return floor + (from - floor) * std::exp(-seconds / tauSeconds);
    }
};

// The pump-downs a station shows, each followed by a vent.
enum class RunKind {
    Normal,
    SlowPump,         // twice the time constant
    Leak,             // a high floor: the tail stays up
    VentInTheMiddle,  // vented halfway, then pumped down again: two runs
    Gap,              // the monitor silent for a while halfway
    NeverLeaves700,   // the pump barely pulls: no run
};

struct ScriptTiming {
    double air = 760;
    double floor = 15;
    double leakFloor = 40;
    double stuckFloor = 690;
    double tauSeconds = 60;
    double runSeconds = 20 * 60;
    double ventSeconds = 3 * 60;
    double gapSeconds = 10 * 60;
};

// A vent, then each kind in turn: stretches of time, each vented, along a
// pump-down, or silent; after the last, vented for good.
class PumpDownScript {
public:
    struct Stretch {
        double start = 0;
        double length = 0;
        // Along this shape from `into` seconds of it; vented without one.
        std::optional<PumpDownShape> shape;
        double into = 0;
        bool silent = false;
    };

    PumpDownScript(const std::vector<RunKind>& kinds, const ScriptTiming& timing)
        : air_(timing.air) {
        vent(timing);
        for (const RunKind kind : kinds) play(kind, timing);
    }

    // The kind a name in a configuration stands for.
    static std::optional<RunKind> kindNamed(std::string_view name) {
        if (name == "normal") return RunKind::Normal;
        if (name == "slow") return RunKind::SlowPump;
        if (name == "leak") return RunKind::Leak;
        if (name == "vent") return RunKind::VentInTheMiddle;
        if (name == "gap") return RunKind::Gap;
        if (name == "stuck") return RunKind::NeverLeaves700;
        return std::nullopt;
    }

    const std::vector<Stretch>& stretches() const { return stretches_; }
    double length() const { return end_; }

    // The pressure `seconds` into the script; none while the monitor is silent.
    std::optional<double> pressureAt(double seconds) const {
        // The last stretch that starts at or before `seconds`.
        const auto after =
            std::upper_bound(stretches_.begin(), stretches_.end(), seconds,
                             [](double at, const Stretch& stretch) { return at < stretch.start; });
        if (after == stretches_.begin() || seconds >= end_) return air_;
        const Stretch& stretch = *(after - 1);
        if (stretch.silent) return std::nullopt;
        if (!stretch.shape) return air_;
        return stretch.shape->pressureAt(stretch.into + seconds - stretch.start);
    }

private:
    void add(double length, std::optional<PumpDownShape> shape, double into, bool silent) {
        stretches_.push_back({end_, length, shape, into, silent});
        end_ += length;
    }
    void vent(const ScriptTiming& t) { add(t.ventSeconds, std::nullopt, 0, false); }
    void pump(const PumpDownShape& shape, double length, double into = 0) {
        add(length, shape, into, false);
    }

    void play(RunKind kind, const ScriptTiming& t) {
        const PumpDownShape usual{t.air, t.floor, t.tauSeconds};
        const double half = t.runSeconds / 2;
        switch (kind) {
            case RunKind::Normal:
                pump(usual, t.runSeconds);
                break;
            case RunKind::SlowPump:
                pump({t.air, t.floor, 2 * t.tauSeconds}, t.runSeconds);
                break;
            case RunKind::Leak:
                pump({t.air, t.leakFloor, t.tauSeconds}, t.runSeconds);
                break;
            case RunKind::VentInTheMiddle:
                pump(usual, half);
                vent(t);
                pump(usual, t.runSeconds);
                break;
            case RunKind::Gap:
                pump(usual, half);
                add(t.gapSeconds, std::nullopt, 0, true);
                pump(usual, half, half + t.gapSeconds);
                break;
            case RunKind::NeverLeaves700:
                pump({t.air, t.stuckFloor, t.tauSeconds}, t.runSeconds);
                break;
        }
        vent(t);
    }

    double air_;
    double end_ = 0;
    std::vector<Stretch> stretches_;
};

}  // namespace pravolix
