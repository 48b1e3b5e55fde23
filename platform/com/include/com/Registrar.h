// The registrar: runs a registration script of keys and values against the
// registry store, in one store transaction (all or nothing). Script form:
//
//   HKCR
//   {
//       Name.1 = s 'Text' { CLSID = s '{...}' }
//       NoRemove CLSID { ForceRemove {...} = s 'Text' { val ThreadingModel = s 'Apartment' } }
//   }
//
// Values are s (text), d (number) or b (hex bytes); names and values may be
// quoted ('' is a quote). %NAME% markers are replaced inside the parsed
// names and values, so a replacement text can never change the script's
// structure; %% is a percent sign. Registering removes ForceRemove keys
// before writing them and deletes Delete keys; unregistering deletes
// ForceRemove keys whole, never deletes NoRemove keys, and deletes other
// keys once nothing of theirs is left below them.
#pragma once
#include "base/Result.h"
#include "com/Types.h"

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace com {

using Replacements = std::vector<std::pair<std::string, std::string>>;

enum class RegistrarAction { Register, Unregister };

// A script error (with line) or a store failure; nothing changes then.
base::Status runRegistrationScript(std::string_view script, const Replacements& replacements,
                                   RegistrarAction action);

// The same with HRESULTs: E_INVALIDARG for a bad script, the store's failure
// as REGDB_E_WRITEREGDB.
HRESULT registerScript(std::string_view script, const Replacements& replacements, RegistrarAction action);

} // namespace com
