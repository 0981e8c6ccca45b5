#pragma once
// The composition root's list of features: the one place that says which class stands behind
// each feature interface of the shell.
struct TFeatureFactories;

// Installs the factory of every feature that exists; the others keep the do-nothing interface.
// Runs once, before the program block (RunProgram).
void RegisterFeatures(TFeatureFactories &factories);

class QKeyEvent;
class QString;

// The action the key bindings give a key event in a component and sub-component (empty for
// none); the side window's key dispatch. Lives apart: the key codes and the bars both name a
// shift state of their own.
QString FindBoundKeyAction(const QString &component, const QString &subComponent, const QKeyEvent &event);

// Key presses of the window reach the key bindings with the codes the binding file stores.
void RegisterKeyCodeMapper();
