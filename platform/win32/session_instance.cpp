// One program per session on Windows: the toolkit's single-instance check (a named mutex of the
// user's session) and its IPC (DDE), whose server answers on the GUI thread's message loop. A
// command travels as one line of text, "Start 3"; the topic "State" answers a request with the
// running program's state.
#include <wx/defs.h>  // before snglinst.h, which tests wxUSE_SNGLINST_CHECKER
#include <wx/ipc.h>
#include <wx/snglinst.h>
#include <wx/utils.h>

#include <cstdlib>
#include <memory>

#include "platform/notifications.h"
#include "platform/session_instance.h"
#include "platform/trace.h"
#include "platform/win32/session_ipc.h"

namespace platform {
namespace {

constexpr const char* kTopic = kSessionTopic;

// One table serves both directions, Encode and Decode, so a verb added here is written and
// understood alike. The names are what travels between the two programs.
struct Verb {
  Remote what;
  const char* name;
};
const Verb kVerbs[] = {
    {Remote::Raise, "Raise"},   {Remote::Start, "Start"}, {Remote::Select, "Select"},
    {Remote::Stop, "Stop"},     {Remote::Pause, "Pause"}, {Remote::Resume, "Resume"},
    {Remote::Toggle, "Toggle"},
};

wxString ServiceName() { return SessionServiceName(); }

// Only Start and Select carry a glove id: Start with id 3 becomes "Start 3", while Stop is plain
// "Stop". A command that the table lacks goes out as "Raise".
wxString Encode(const RemoteCommand& command) {
  for (const Verb& v : kVerbs)
    if (v.what == command.what)
      return (command.what == Remote::Start || command.what == Remote::Select)
                 ? wxString::Format("%s %d", v.name, command.gloveId)
                 : wxString(v.name);
  return "Raise";
}

// The reverse of Encode. Use `command` only when this returns true: on "Start x" the verb has
// already been stored when the number fails. Text after a verb that takes no id is ignored, and
// the id is then 0.
bool Decode(const wxString& text, RemoteCommand& command) {
  const wxString verb = text.BeforeFirst(' ');
  for (const Verb& v : kVerbs) {
    if (verb != v.name) continue;
    command.what = v.what;
    long id = 0;
    if (v.what == Remote::Start || v.what == Remote::Select) {
      // The whole rest must be a number, so "Start" alone and "Start 3 4" are both turned down.
      if (!text.AfterFirst(' ').ToLong(&id)) return false;
    }
    command.gloveId = static_cast<std::int32_t>(id);
    return true;
  }
  return false;
}

// The receiver's address, shared by the server and its connections. They refer to this holder and
// not to the receiver itself, so that a later SetReceiver also reaches connections that are
// already open. It is null until then.
class Receiving {
 public:
  RemoteReceiver* receiver = nullptr;
};

class ServerConnection : public wxConnection {
 public:
  explicit ServerConnection(Receiving& receiving) : receiving_(receiving) {}

  bool OnExecute(const wxString&, const void* data, size_t size, wxIPCFormat format) override {
    RemoteCommand command;
    const wxString text = GetTextFromData(data, size, format);
    if (!Decode(text, command)) return false;
    Trace("command %s from another trevani", static_cast<const char*>(text.utf8_str()));
    if (receiving_.receiver) receiving_.receiver->Carry(command);
    return true;
  }

  // "State", or "Refusal <command>": why the command cannot be carried out, empty when it can.
  // The caller asks before it hands the command over, so that nothing another program asks for
  // opens a box here.
  const void* OnRequest(const wxString&, const wxString& item, size_t* size,
                        wxIPCFormat format) override {
    RemoteCommand command;
    if (item == "State") {
      state_ = receiving_.receiver ? receiving_.receiver->State() : "idle";
    } else if (item.StartsWith("Refusal ") && Decode(item.AfterFirst(' '), command)) {
      // An empty text means no objection, which is also the answer while no receiver is set.
      state_ = receiving_.receiver ? receiving_.receiver->Refusal(command) : "";
      if (!state_.empty()) Trace("command refused: %s", state_.c_str());
    } else {
      // An unknown item, or a "Refusal" whose command does not decode, gets no answer at all.
      return nullptr;
    }
    // The size counts the closing null, since ClaimSession reads the answer as a C string. An
    // empty refusal therefore still has size 1.
    if (size) *size = state_.size() + 1;
    (void)format;
    return state_.c_str();
  }

 private:
  Receiving& receiving_;
  // Keeps the answer alive after OnRequest returns its pointer; the next request on this
  // connection overwrites it.
  std::string state_;
};

class Server : public wxServer {
 public:
  explicit Server(Receiving& receiving) : receiving_(receiving) {}
  wxConnectionBase* OnAcceptConnection(const wxString& topic) override {
    // A null return turns the connection down.
    return topic == kTopic ? new ServerConnection(receiving_) : nullptr;
  }

 private:
  Receiving& receiving_;
};

class IpcInstance : public SessionInstance {
 public:
  IpcInstance(std::unique_ptr<wxSingleInstanceChecker> lock, std::unique_ptr<Server> server,
              std::unique_ptr<Receiving> receiving)
      : receiving_(std::move(receiving)), lock_(std::move(lock)), server_(std::move(server)) {}
  void SetReceiver(RemoteReceiver* receiver) override { receiving_->receiver = receiver; }
  void StateChanged() override {}  // asked for, not announced

 private:
  // Declared first so that it is destroyed last: the server holds a reference to it. The lock and
  // the server may be null, this one may not.
  std::unique_ptr<Receiving> receiving_;
  std::unique_ptr<wxSingleInstanceChecker> lock_;
  std::unique_ptr<Server> server_;
};

}  // namespace

void PrepareSession() {}

bool CanNotify() { return true; }  // the taskbar's notification area asks nothing of us

// Either hands the command to the program that already runs, or makes this one the session's
// first. With another running, it asks for a refusal, then executes the command, and gives Refused
// or Handed.
SessionClaim ClaimSession(const RemoteCommand& command) {
  const bool wantsToRun = command.what == Remote::Raise || command.what == Remote::Start ||
                          command.what == Remote::Select;
  auto lock = std::make_unique<wxSingleInstanceChecker>();
  const bool locked = lock->Create(ServiceName());
  // Without a lock there is nothing to ask, and this program goes on as if it were alone.
  if (locked && lock->IsAnotherRunning()) {
    wxClient client;
    std::unique_ptr<wxConnectionBase> connection(
        client.MakeConnection("localhost", ServiceName(), kTopic));
    if (!connection)
      return Claimed(SessionClaim::Refused,
                     "another trevani runs in this session, and it does not answer");
    size_t size = 0;
    const void* why = connection->Request("Refusal " + Encode(command), &size);
    // Copied before Disconnect, because the pointer is into the connection's data. No answer
    // counts as no refusal, and Execute then decides.
    const std::string refusal = why && size > 0 ? std::string(static_cast<const char*>(why)) : "";
    if (!refusal.empty()) {
      connection->Disconnect();
      return Claimed(SessionClaim::Refused, refusal);
    }
    if (!connection->Execute(Encode(command)))
      return Claimed(SessionClaim::Refused,
                     "another trevani runs in this session, and it does not answer");
    connection->Disconnect();
    return Claimed(SessionClaim::Handed);
  }
  // Stop, Pause, Resume and Toggle only make sense for a running program, so they end here before
  // any server is made.
  if (!wantsToRun) return Claimed(SessionClaim::NoneRunning);
  if (!locked) {
    Trace("no single-instance check in this session");
    lock.reset();
  }

  // On the heap, so that the server's reference stays good when the pointers move into
  // IpcInstance.
  auto receiving = std::make_unique<Receiving>();
  auto server = std::make_unique<Server>(*receiving);
  // Failing here does not stop the program: it is still the first, only without a server.
  if (!server->Create(ServiceName())) {
    Trace("cannot take commands from other programs");
    server.reset();
  }
  SessionClaim claim;
  claim.outcome = SessionClaim::First;
  claim.instance =
      std::make_unique<IpcInstance>(std::move(lock), std::move(server), std::move(receiving));
  return claim;
}

}  // namespace platform
