// zervo-project: lists, adds and removes the gloves of the project file, through the project
// store's own editing side. This is how a glove gets registered: the window offers no editing.
#include <wx/init.h>

#include <cstdio>
#include <string>
#include <vector>

#include "glove/project.h"
#include "tools/zervo-project/arguments.h"
#include "tools/zervo-project/commands.h"
#include "tools/zervo-project/stderr_messages.h"
#include "trevani_version.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  Request request;
  std::string error;
  if (!ParseArguments(args, request, error)) {
    std::fprintf(stderr, "zervo-project: %s\n%s", error.c_str(), kSynopsis);
    return 2;
  }
  if (request.kind == Request::kHelp) {
    std::printf("%s\n%s", kSynopsis, kDetails);
    return 0;
  }
  if (request.kind == Request::kVersion) {
    std::printf("zervo-project %s\n", TREVANI_VERSION);
    return 0;
  }

  // wxBase only: strings and the translation lookup, no display.
  wxInitializer initializer;
  if (!initializer.IsOk()) {
    std::fputs("zervo-project: cannot initialise the toolkit\n", stderr);
    return 1;
  }

  StderrMessages messages;
  Project project(messages);
  const Project::FileState state = project.Load();
  WarnIfDamaged(project, state);
  switch (request.kind) {
    case Request::kList:
      return ListGloves(project, state);
    case Request::kAdd:
      return AddGlove(project, state, request);
    case Request::kRemove:
      return RemoveGlove(project, state, request.id);
    case Request::kHelp:
    case Request::kVersion:
      break;
  }
  return 0;
}
