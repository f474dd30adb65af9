#pragma once

// Displays of what the current receiver reports. Each answers 0 once it has
// printed, -1 when the login or liveness test fails.

// Identity and firmware versions, as last decoded.
int showDeviceInfo();
// Tuner settings and signal quality, from a fresh status.
int showSatelliteSettings();
// LNB control and fault state, from a fresh status.
int showLnbSettings();
// LAN and satellite traffic counters, from a fresh status.
int showTraffic();
