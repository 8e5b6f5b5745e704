#pragma once

#include <string>

// What a request gets: status, content type and body.
struct WebAnswer {
    static constexpr int Ok = 200;
    static constexpr int BadRequest = 400;
    static constexpr int NotFound = 404;
    static constexpr int Unavailable = 503;

    int status = Ok;
    std::string contentType;
    std::string body;

    // A one-line reason, as plain text.
    static WebAnswer Refusal(int status, const std::string& reason)
    {
        return {status, "text/plain; charset=utf-8", reason + "\n"};
    }
};
