#pragma once
// Every durable step of a seller's road tried: the road runs in a child
// program (this test program run again) over one profile, against the
// sandbox of this process, which keeps its state throughout.
//
//   count   the road once, to its end: its steps and its requests that may
//           change the marketplace are counted, then the road is finished as
//           a seller would and the invariants are checked;
//   kill k  the child stops itself with SIGKILL at the road's k-th durable
//           step; a second child starts over the same profile, lets start-up
//           settle, finishes the road, and the invariants are checked;
//   kill k then j
//           as kill k, and the program started again is killed at the j-th
//           durable step of its start and finish; a third start finishes;
//   lost n  the sandbox serves the road's n-th acting request and loses its
//           answer on a dropped connection; the same child finishes the road
//           once it stands still, and the invariants are checked.
//
// Each (road, mode, k) is a test case of its own, so CTest runs them side by
// side. A road's row bounds its steps and acting requests; the count case
// fails when the road has grown past them, so every step stays tried.
#include "sandbox/Sandbox.h"

#include <QDateTime>
class SandboxFixture;
class TestClock;

#include <QMap>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace sweep {

enum class Mode { Count, Kill, KillTwice, Lost };

// What the finishing child wrote: one "key=value" per line.
using Outcome = QMap<QString, QString>;

// A case the known fault of another mechanism breaks: skipped with the
// fault named until its mend lands (then the row goes).
struct KnownFault {
    Mode mode;
    int at;  // the step (kill) or acting request (lost)
    int again = 0;  // KillTwice: the step of the start again
    const char* fault;
};

struct Road {
    const char* name;     // letters and digits: part of the test names
    int steps;            // the road's durable steps, at most
    int actingRequests;   // its requests that may change the marketplace, at most
    const char* child;    // the gtest filter of the child that runs its parts
    // The invariants, on what the child wrote and the sandbox's own state.
    std::function<void(const Outcome&, const Sandbox&)> check;
    std::vector<KnownFault> known{};
    // The kill steps whose start again is itself killed at each of its
    // steps, and the steps of that start and finish, at most.
    std::vector<int> restartSweptAfter{};
    int restartSteps = 0;
    // What the server holds before the road (its shelves, products, tickets); empty: nothing.
    std::function<void(Sandbox&)> prepare{};
};

struct Case {
    const Road* road;
    Mode mode;
    int at;
    int again = 0;  // KillTwice: the step of the start again
};

// Every case of the roads: one count, a kill at every step, a lost answer of every acting request.
std::vector<Case> casesOf(const std::vector<Road>& roads);
std::string caseName(const ::testing::TestParamInfo<Case>& info);
void PrintTo(const Case& c, std::ostream* os);

class SweepCase : public ::testing::TestWithParam<Case> {};

// ---------------------------------------------------------------- the child's side

// The part of the road the child runs (ORV_SWEEP_PART): "road" (then it
// stands still, or is killed), "finish" (a start over the profile, then
// the seller's finish) or "road+finish" (both, in one program).
QString childPart();
// The road the child runs (ORV_SWEEP_ROAD); a child that runs without one
// is not a child of the sweep.
QString childRoad();
bool runsRoad();
bool runsFinish();
// The parent's sandbox and the account it issued.
QString parentSandbox();
QString parentRefreshToken();
QString parentAccessToken();
// Points the marketplace's endpoints of every region at the parent's
// sandbox and connects the selected marketplace's account with its tokens,
// the access token good until `now` and fifty minutes.
void useParentSandbox(const QDateTime& now);
// Starts the road's count (and asks the parent's sandbox to lose the answer
// the parent named); roadStandsStill() ends the count once the road (or the
// finish) stands still.
void armRoad();
void roadStandsStill();
// A child started over the profile counts its start and finish as its steps.
void armRestart();
// As useParentSandbox(now), with AMAZON.COM selected and the test clock
// standing at the real time, the sandbox's.
void useParentSandbox(SandboxFixture& fx, TestClock& clock);
// Writes what the finished road shows, for the parent.
void writeOutcome(const Outcome& outcome);
// The test clock (when one is installed) moves on to the real time when it
// stands behind it: the program's clock is read against the sandbox's, which
// runs on the real one.
void keepClockWithRealTime();
// Runs the event loop, the clock kept with the real time, until `done` or `ms` passed.
bool waitFor(const std::function<bool()>& done, int ms = 60000);

}  // namespace sweep
