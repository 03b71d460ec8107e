#pragma once
// The defaults the main screen writes at start-up, before it reads the
// settings: each settings class seeds its own keys from the settings
// registry. Safe to run more than once (a stored value is kept, bar the
// documented repairs).
namespace StartupDefaults {

// The selected marketplace (old names renamed), the main screen's keys, the
// merchant shipping costs, the listing defaults and the ticket settings.
void seed();

}  // namespace StartupDefaults
