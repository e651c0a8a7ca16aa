#pragma once

// Control functions of the simulated controller library (libcapi20-lumo-sim.so)
// besides the CAPI 2.0 entry points. Tests and tools look them up with dlsym
// by these names; the library's state lives as long as one handle is open.
extern "C" {
// Releases every application, restores the default behaviour (and that of
// LUMO_CAPI_SIM), clears the counters and puts a new device behind.
void lumo_capi_sim_reset(void);
// Switches a behaviour by name (not_installed, no_controller, refuse_open,
// fail_chunk, reload_delay_ms, ring_before_request, silent_confirmations);
// 0 for an unknown name.
int lumo_capi_sim_set(const char* name, long value);
// The manufacturer text reported (nullptr or "": the maker's text).
void lumo_capi_sim_set_manufacturer(const char* text);
// A counter by name (registrations, releases, listens, opens, closes,
// data_requests, disables, enables, indications, responses,
// unmatched_responses, malformed, dropped_device_bytes, reloads,
// applications, auto_disable_forbidden, disable_count); -1 if unknown.
long lumo_capi_sim_counter(const char* name);
// Frames the PC sent to the device with this command code.
long lumo_capi_sim_frames_to_device(int code);
// Copies up to capacity block sizes of the data requests; returns how many there are.
int lumo_capi_sim_chunk_sizes(int* sizes, int capacity);
int lumo_capi_sim_transparent_open(void);
// The clock the controller and its device use (a lumo::Clock*; nullptr: real time).
void lumo_capi_sim_set_clock(void* clock);
// The device behind: an injected call, a failure mode, its counters.
void lumo_capi_sim_ring(int extension, const char* caller);
void lumo_capi_sim_device_failure(int command, int mode, int param);
int lumo_capi_sim_device_sends(int command);
int lumo_capi_sim_device_acks(int code);
}
