// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "test_certificate_authority.h"

#include <filesystem>

// A throwaway CA and a server certificate for 127.0.0.1 and localhost, written as PEM files into
// a folder: what an operator hands the server with --cert and --key, and what a client trusts.
struct TlsFiles {
    explicit TlsFiles(const std::filesystem::path& folder,
                      ServerKeyKind keyKind = ServerKeyKind::ecP256);

    std::filesystem::path caCertificate;
    std::filesystem::path certificate;
    std::filesystem::path key;
};
