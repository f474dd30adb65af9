#pragma once

// Moves this process (and every child it starts afterwards) into a network
// namespace of its own with only the loopback interface, brought up. The
// receivers' UDP ports are fixed, so tests that bind them only run side by
// side when each has its own namespace. Answers false when the process may
// not do this (not root); the tests then share the host's loopback.
bool enterPrivateNetwork();
