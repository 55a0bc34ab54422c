#pragma once
// The application's Documents directory. In order: the path set by SetDocumentsDirectory (a
// command-line option), the environment variable HUBLIO_DOCUMENTS, then
// $HOME/Library/Containers/<bundle id>/Data/Documents. The bundle identifier is a setting
// (HUBLIO_BUNDLE_ID) with a neutral default.

#include <string>

#define HUBLIO_DEFAULT_BUNDLE_ID "org.hublio.plugin"

// The application's bundle identifier: HUBLIO_BUNDLE_ID, else the default.
std::string BundleIdentifier();
// The directory, without a trailing slash.
std::string DocumentsDirectory();
// Overrides the directory for the rest of the process (null goes back to the default rules).
void SetDocumentsDirectory(const char* path);
// Creates the directory and its parents with mode 0700 where missing; false on failure and when
// the directory is not private (below).
bool CreateDocumentsDirectory();
// The directory exists, is no symbolic link, belongs to this process's user and grants nothing
// to group or others. Logs go only into such a directory: without HOME it lies under /tmp, where
// another user may have made it first.
bool DocumentsDirectoryIsPrivate();

// Makes the directory (as CreateDocumentsDirectory) and checks that this process can use it: a
// private directory of this user that it may write into. Empty when it can; else, for the user,
// what is wrong with it and what is expected.
std::string PrepareDocumentsDirectory();
// Holds the directory for the rest of the process (an advisory lock on the directory itself), so
// that a second program on the same folder can tell. False when another process holds it.
bool HoldDocumentsDirectory();

// The application bundle's resources folder: the environment variable HUBLIO_BUNDLE_RESOURCES,
// else the "Resources" folder beside the running program's folder (<prefix>/bin/program ->
// <prefix>/Resources). Without a trailing slash; empty when neither can be found.
std::string BundleResourcesDirectory();
