/*
 * Saves a child context and then, as the mode allows, its parent, stopping at the first step that
 * fails and keeping each step's outcome apart in the Result.
 */
#include "app/store/ChildContextSave.h"

#include "app/AppState.h"
#include "app/store/PersistentStore.h"
#include "app/store/StoreContext.h"

ChildContextSave::Result ChildContextSave::run(StoreContext& child, MainSave mode) {
    Result result;
    if (!child.hasChanges()) return result;
    const bool retry = mode == MainSave::WithRetry;
    result.childSaved = retry ? child.saveWithRetry_maxRetries_delay(&result.childError, 3, 1.0) : child.save(&result.childError);
    if (!result.childSaved || mode == MainSave::Never) return result;

    StoreContext* main = child.parentContext();
    const bool ran = main->performAndWait([&] {
        if (mode == MainSave::UnlessGridEditing && AppState::shared().isGridEditing()) return;
        result.mainSaved = retry ? main->saveWithRetry_maxRetries_delay(&result.mainError, 3, 1.0) : main->save(&result.mainError);
    });
    // A hop that did not run is reported as an exiting error; a save skipped for grid editing
    // leaves mainSaved false and mainError untouched.
    if (!ran) {
        result.mainError = StoreError::exiting();
    }
    return result;
}
