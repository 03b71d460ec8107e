#pragma once
#include "app/store/StoreError.h"

class StoreContext;

// The save step of work done in a child context of the main context (the
// periodic jobs, the batch copy, the box transfer): save the child into the
// main context, then save the main context so the changes reach the store.
// The caller logs or shows the errors as its own rules say.
class ChildContextSave {
public:
    enum class MainSave {
        Never,              // the changes wait in the main context for its next save
        Always,             // a plain save of the main context
        UnlessGridEditing,  // a plain save, skipped while a grid cell is being edited
        WithRetry,          // child and main context saved with retry (3, 1.0 s)
    };

    struct Result {
        bool childSaved = false;  // the child's changes reached the main context
        bool mainSaved = false;   // the main context was saved
        StoreError childError;
        StoreError mainError;
    };

    // Runs on the child's thread. A child without changes saves nothing.
    // The main context's save runs on the GUI thread (a synchronous hop).
    static Result run(StoreContext& child, MainSave mode);
};
