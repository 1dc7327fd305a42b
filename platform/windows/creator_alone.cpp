#include "platform/windows/creator_alone.h"

// After <windows.h>, which it needs.
#include <aclapi.h>

#include <new>
#include <vector>

namespace trovel::platform::windows {
namespace {

// The security descriptor and what it points to, kept together.
class CreatorAlone {
 public:
  // False when the token's user cannot be had, or no memory.
  bool Make() {
    try {
      return TakeTokenUser() && MakeAcl() &&
             InitializeSecurityDescriptor(&descriptor_,
                                          SECURITY_DESCRIPTOR_REVISION) &&
             SetSecurityDescriptorDacl(&descriptor_, TRUE, Acl(), FALSE) &&
             SetSecurityDescriptorControl(&descriptor_, SE_DACL_PROTECTED,
                                          SE_DACL_PROTECTED);
    } catch (const std::bad_alloc&) {
      return false;
    }
  }

  SECURITY_ATTRIBUTES* Attributes() {
    attributes_.nLength = sizeof attributes_;
    attributes_.lpSecurityDescriptor = &descriptor_;
    attributes_.bInheritHandle = FALSE;
    return &attributes_;
  }

  // The one entry of the DACL: allowed, for all access, to the user, and
  // not passed on.
  bool IsTheEntry(const ACCESS_ALLOWED_ACE& entry) {
    return entry.Header.AceType == ACCESS_ALLOWED_ACE_TYPE &&
           entry.Header.AceFlags == 0 && entry.Mask == FILE_ALL_ACCESS &&
           EqualSid(const_cast<DWORD*>(&entry.SidStart), User()) != 0;
  }

 private:
  bool TakeTokenUser() {
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) {
      return false;
    }
    DWORD size = 0;
    GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    user_.resize(size);
    const bool taken =
        size > 0 &&
        GetTokenInformation(token, TokenUser, user_.data(), size, &size) != 0;
    CloseHandle(token);
    return taken;
  }

  bool MakeAcl() {
    const DWORD size = sizeof(ACL) + sizeof(ACCESS_ALLOWED_ACE) -
                       sizeof(DWORD) + GetLengthSid(User());
    acl_.resize((size + 3) & ~DWORD{3});
    return InitializeAcl(Acl(), static_cast<DWORD>(acl_.size()),
                         ACL_REVISION) &&
           AddAccessAllowedAce(Acl(), ACL_REVISION, FILE_ALL_ACCESS, User());
  }

  PSID User() { return reinterpret_cast<TOKEN_USER*>(user_.data())->User.Sid; }
  PACL Acl() { return reinterpret_cast<PACL>(acl_.data()); }

  std::vector<BYTE> user_;  // a TOKEN_USER and the SID it points to
  std::vector<BYTE> acl_;
  SECURITY_DESCRIPTOR descriptor_{};
  SECURITY_ATTRIBUTES attributes_{};
};

// Made on first use; nullptr when it could not be made.
CreatorAlone* TheCreatorAlone() {
  static CreatorAlone made;
  static const bool usable = made.Make();
  return usable ? &made : nullptr;
}

}  // namespace

SECURITY_ATTRIBUTES* CreatorAloneSecurity() {
  CreatorAlone* const security = TheCreatorAlone();
  return security == nullptr ? nullptr : security->Attributes();
}

bool HoldsCreatorAloneSecurity(HANDLE file) {
  CreatorAlone* const security = TheCreatorAlone();
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  PACL dacl = nullptr;
  if (security == nullptr ||
      GetSecurityInfo(file, SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr,
                      nullptr, &dacl, nullptr, &descriptor) != ERROR_SUCCESS) {
    return false;
  }
  SECURITY_DESCRIPTOR_CONTROL control = 0;
  DWORD revision = 0;
  void* entry = nullptr;
  const bool held =
      GetSecurityDescriptorControl(descriptor, &control, &revision) &&
      (control & SE_DACL_PROTECTED) != 0 && dacl != nullptr &&
      dacl->AceCount == 1 && GetAce(dacl, 0, &entry) &&
      security->IsTheEntry(*static_cast<const ACCESS_ALLOWED_ACE*>(entry));
  LocalFree(descriptor);
  return held;
}

}  // namespace trovel::platform::windows
