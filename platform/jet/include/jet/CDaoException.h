// The database engine's error: its number (the engine's own numbering, e.g.
// 3022 duplicate key, 3163 field too small, 3265 item not found) and text.
// DAO calls throw it by value; callers catch it by reference.
#pragma once
#include "base/CString.h"

#include <exception>
#include <string>

class CDaoException : public std::exception {
public:
    CDaoException(long errorCode, std::string description);

    long GetErrorCode() const { return m_errorCode; }
    base::CString GetDescription() const { return base::CString::fromUtf8(m_description); }
    const char* what() const noexcept override { return m_description.c_str(); }

    long m_errorCode;

private:
    std::string m_description;
};
