#pragma once
// The page's own script (library_vorsilt.js) as C++ sees it: Web Audio, the page's
// listeners, the persistent folder, downloads and new tabs.
#include <string>
#include <vector>

extern "C" {
int vorsilt_js_audio_open(int sampleRate);  // 0: opened; else a reason code
void vorsilt_js_audio_resume();
void vorsilt_js_listen();
void vorsilt_js_sync_files();
int vorsilt_js_open(const char* target);  // an address in a new tab, or a file as a download
char* vorsilt_js_query(const char* name);  // a value of the address query (free it), or null
void vorsilt_js_scene_shown(const char* name, int run);  // the first frame of a scene is on the screen
// The phone: a run is live (the screen stays on) or not; the colour at the screen's edges
// (0xRRGGBB); a run has finished (the browser is asked to keep the record at the next
// gesture); a short vibration.
void vorsilt_js_run_live(int live);
void vorsilt_js_edge_colour(int rgb);
void vorsilt_js_run_finished();
void vorsilt_js_vibrate(int ms);
// A text field of the game wants typed text (the phone's keyboard opens) or no longer does
// (it closes); digits only, and the most characters it takes (0: any).
void vorsilt_js_text_wanted(int on, int numeric, int limit);
// The online service: the game server that serves this page (or ''), and the page's origin.
char* vorsilt_js_server();
char* vorsilt_js_origin();
// Watch: reload the page to show the replay at `path`; take it back in the reloaded page.
int vorsilt_js_watch(const char* path);         // 0: leaving to show it
int vorsilt_js_take_replay(const char* path);   // 0: written at path
void vorsilt_js_leave_replay();                 // back to the game
}

namespace engine::web {

inline bool pageAudioOpen(int sampleRate, std::string* why) {
    switch (vorsilt_js_audio_open(sampleRate)) {
        case 0: return true;
        case 1: if (why) *why = "this browser has no Web Audio"; return false;
        default: if (why) *why = "the browser refused an audio output"; return false;
    }
}
// Browsers start sound only from a player's gesture: called on each touch, click and key.
inline void pageAudioResume() { vorsilt_js_audio_resume(); }
// Touch, mouse, keys, focus and resizes start reaching the session.
inline void pageListen() { vorsilt_js_listen(); }
// The record's folder (replays and other files) goes to the browser's storage.
inline void pageSyncFiles() { vorsilt_js_sync_files(); }

}  // namespace engine::web
