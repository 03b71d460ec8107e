#pragma once
// The part every sandbox benchmark sets up the same way: the settings pointed
// at the in-process sandbox, and its seller connected.
class Sandbox;

// Every marketplace and maker address of the settings at the sandbox, the US
// marketplace chosen and the sandbox's seller id entered.
void pointSettingsAtSandbox(const Sandbox& sandbox);

// Saves the sandbox's seller as the connected account of the US marketplace,
// its tokens valid for a day of the installed clock. Needs the application's
// hooks and store; stops the program when the account cannot be saved.
void connectSandboxAccount(Sandbox& sandbox);
