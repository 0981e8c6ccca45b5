#pragma once
// The composition root's list of features: the one place that says which class stands behind
// each feature interface of the shell.
struct TFeatureFactories;

// Installs the factory of every feature that exists; the others keep the do-nothing interface.
// Runs once, before the program block (RunProgram).
void RegisterFeatures(TFeatureFactories &factories);

// Key presses of the window reach the key bindings with the codes the binding file stores.
void RegisterKeyCodeMapper();
