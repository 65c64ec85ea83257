#pragma once
// Blink sequences that run side by side: a pickup starts one on every frame of its last
// seconds, so the flicker thickens as the end nears. Each sequence is a loop of phases,
// each phase an action followed by a wait in scaled time, checked before every round.
// Kept as plain records stepped once a frame rather than one routine each, so a blinking
// pickup allocates nothing per frame once its room is reserved.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace vorsilt {

class BlinkSequences {
public:
    // Room for the sequences of a blink window at a high frame rate.
    static constexpr std::size_t kReserve = 512;

    void reserve() { seqs_.reserve(kReserve); }
    std::size_t running() const { return seqs_.size(); }
    void clear() { seqs_.clear(); }

    // Starts a sequence at `now` (its first round begins at once) and steps every
    // sequence whose wait is over, at most one phase each, as a waiting routine resumes
    // once a frame.
    //   keepGoing()      the loop's condition, tested before each round;
    //   phase(i) -> s    runs phase i and returns the wait after it, in seconds;
    //   finished()       runs when a sequence's loop ends.
    template <class Cond, class Phase, class End>
    void start(double now, int phases, Cond&& keepGoing, Phase&& phase, End&& finished) {
        seqs_.push_back({now, 0});
        step(seqs_.size() - 1, now, phases, keepGoing, phase, finished);
    }
    template <class Cond, class Phase, class End>
    void stepDue(double now, int phases, Cond&& keepGoing, Phase&& phase, End&& finished) {
        for (std::size_t i = 0; i < seqs_.size(); ++i)
            if (seqs_[i].next >= 0 && seqs_[i].due <= now) step(i, now, phases, keepGoing, phase, finished);
        // Ended sequences are dropped in one pass after stepping.
        std::size_t w = 0;
        for (std::size_t i = 0; i < seqs_.size(); ++i)
            if (seqs_[i].next >= 0) seqs_[w++] = seqs_[i];
        seqs_.resize(w);
    }

private:
    struct Seq {
        double due;
        int next;  // phase to run next; -1 once ended
    };
    template <class Cond, class Phase, class End>
    void step(std::size_t i, double now, int phases, Cond& keepGoing, Phase& phase, End& finished) {
        Seq& s = seqs_[i];
        if (s.next == 0 && !keepGoing()) {
            s.next = -1;
            finished();
            return;
        }
        const int p = s.next;
        s.next = (p + 1) % phases;
        s.due = now + phase(p);
    }

    std::vector<Seq> seqs_;
};

}  // namespace vorsilt
