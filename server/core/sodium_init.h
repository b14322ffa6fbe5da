#pragma once

// libsodium must be initialised once before its first use; safe to call from any thread.
void requireSodium();
