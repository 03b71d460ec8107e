#pragma once
// The program's durable steps: a store save once committed, a settings write
// once synced, a request just before it leaves, a reply just after it
// arrived, and a file of the seller's data put in place or removed by a
// restore (each kept file, each journal mark, each file replaced). The
// store, the settings, the HTTP client and the restore's transaction report
// each one here; nothing else does.
//
// Only test builds act on them. A test arms the count in its child program
// (ORV_DURABLE_KILL_AT=k stops the program with SIGKILL at the k-th step
// after arm(); ORV_DURABLE_STEPS_FILE=path gets one line per step, "n kind
// label"), so a restart test can stop the program at every step of a road.
// In a release build every call is empty.
#include <QByteArray>

namespace DurableSteps {

enum class Kind { StoreSave, SettingsWrite, RequestSent, ReplyRead, FileWrite };

#ifdef ORV_TEST_BUILD
// Starts counting from zero with the environment's kill step and steps file
// (neither set: counts nothing). Any thread.
void arm();
// Stops counting; later steps are neither counted nor written.
void disarm();
// The steps counted since arm().
int count();
void reached(Kind kind, const QByteArray& label);
#else
inline void arm() {}
inline void disarm() {}
inline int count() { return 0; }
inline void reached(Kind, const QByteArray&) {}
#endif

}  // namespace DurableSteps
