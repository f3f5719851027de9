#pragma once

// The overlay UI host: the launcher's executable started with "--overlay-ui-host" for one
// running game. It connects to the launcher as an SDK client, waits for the game on its own
// endpoint (HALVO_UI_ENDPOINT, the peer's user checked), and after the game's hello renders the
// friends, chat and profile windows off-screen and streams their changed pixels to the game,
// which feeds pointer and key input back.
//
// Threads: the caller's thread becomes the UI thread (every window and the action queue live
// there); "overlay-link" reads the game's messages, "overlay-pump" writes to the game, and
// "overlay-sdk" hands the launcher's events to the UI thread.

#include <chrono>
#include <optional>
#include <string_view>

#include "base/error.h"
#include "halvo_sdk/overlay_link.h"

namespace halvolauncher::overlay_host {

inline constexpr std::string_view kLogTarget = "halvolauncher::overlay_host";
inline constexpr std::chrono::seconds kHelloTimeout{10};

// Status texts of the friends window.
inline constexpr std::string_view kInviteSentPrefix = "Convite enviado para ";
inline constexpr std::string_view kUseLauncherText =
    "Use a janela do HalvoLauncher para esta ação.";

// What a chat window says over its composer when the launcher could not deliver a message: the
// reason follows.
inline constexpr std::string_view kNotDeliveredPrefix = "Não foi possível entregar a mensagem: ";
// The reason when the launcher cannot be reached at all.
inline constexpr std::string_view kLauncherUnreachable = "HalvoLauncher não está respondendo";

// Log texts.
inline constexpr std::string_view kListeningLog = "Overlay UI host waiting for the game";
inline constexpr std::string_view kHelloAcceptedLog = "Overlay link opened";
inline constexpr std::string_view kHelloRefusedLog = "Overlay link refused: ";
inline constexpr std::string_view kNoHelloLog =
    "Overlay UI host ends: no valid hello from the game";
inline constexpr std::string_view kLinkErrorLog = "Overlay link closed on a bad message: ";
inline constexpr std::string_view kLinkClosedLog = "Overlay link closed by the game";
inline constexpr std::string_view kSdkRejectedLog =
    "Overlay UI host ends: the launcher refused its hello";
inline constexpr std::string_view kTerminatedLog = "Overlay UI host ends on a termination request";
// Each status line the friends window shows, with its text after it.
inline constexpr std::string_view kStatusLineLog = "Overlay status line: ";

// One message of the overlay link: none at the link's clean end; an error for a message that
// breaks the link's rules (a frame's header read by halvo_sdk::read_frame_header).
base::Result<std::optional<halvo_sdk::LinkMessage>> read_message(halvo_sdk::LinkReader& reader);

// Runs the host to its end: 0 when the game's link closed after its hello, on SIGTERM or when
// the launcher refused the SDK hello; 1 without a valid hello within kHelloTimeout, after a bad
// message from the game, or when the host cannot start.
int run();

}  // namespace halvolauncher::overlay_host
