#include <libsecret/secret.h>

#include "dorsk/base/guarded.h"
#include "dorsk/base/scope.h"
#include "dorsk/platform/keychain.h"

namespace dorsk::platform {
namespace {

constexpr const char* kService = "orv-ik";

void free_item_list(GList* items) { g_list_free_full(items, g_object_unref); }

using Attributes = CHandle<GHashTable, g_hash_table_unref>;
using ItemList = CHandle<GList, free_item_list>;
using Service = CHandle<SecretService, g_object_unref>;
using Value = CHandle<SecretValue, secret_value_unref>;

/// Runs a call that reports through a GError.
template <class Call>
Result<> checked(Call call) {
  GError* error = nullptr;
  call(&error);
  const CHandle<GError, g_error_free> owner(error);
  if (error) return fail("keychain unavailable: {}", error->message);
  return {};
}

Attributes attributes_of(const std::string& account) {
  Attributes attributes(g_hash_table_new_full(g_str_hash, g_str_equal, g_free, g_free));
  g_hash_table_insert(attributes.get(), g_strdup("service"), g_strdup(kService));
  g_hash_table_insert(attributes.get(), g_strdup("username"), g_strdup(account.c_str()));
  return attributes;
}

/// A plain lookup would answer "nothing" for an item that stays locked; a search still lists it.
Result<ItemList> find_items(SecretService* service, const std::string& account) {
  constexpr auto kFlags = static_cast<SecretSearchFlags>(SECRET_SEARCH_ALL | SECRET_SEARCH_UNLOCK |
                                                         SECRET_SEARCH_LOAD_SECRETS);
  ItemList items;
  TRY(checked([&](GError** error) {
    items.reset(secret_service_search_sync(service, nullptr, attributes_of(account).get(), kFlags,
                                           nullptr, error));
  }));
  return items;
}

class SecretServiceKeychain final : public Keychain {
 public:
  Result<std::optional<std::string>> read(const std::string& account) override {
    return with_service([&](SecretService* service) -> Result<std::optional<std::string>> {
      const ItemList items = TRY(find_items(service, account));
      if (!items) return std::nullopt;
      const Value value(secret_item_get_secret(static_cast<SecretItem*>(items->data)));
      if (!value) return fail("keychain unavailable: it is locked");
      gsize size = 0;
      const char* bytes = secret_value_get(value.get(), &size);
      return std::string(bytes, size);
    });
  }

  Result<> write(const std::string& account, std::string_view secret) override {
    const Value value(
        secret_value_new(std::string(secret).c_str(), std::ssize(secret), "text/plain"));
    const std::string label = fmt::format("Tallowick ({})", account);
    return with_service([&](SecretService* service) -> Result<> {
      bool stored = false;
      TRY(checked([&](GError** error) {
        stored = secret_service_store_sync(service, nullptr, attributes_of(account).get(),
                                           SECRET_COLLECTION_DEFAULT, label.c_str(), value.get(),
                                           nullptr, error);
      }));
      if (!stored) return fail("keychain unavailable: it is locked");
      return {};
    });
  }

  Result<> remove(const std::string& account) override {
    return with_service([&](SecretService* service) -> Result<> {
      const ItemList items = TRY(find_items(service, account));
      for (const GList* node = items.get(); node; node = node->next) {
        auto* item = static_cast<SecretItem*>(node->data);
        TRY(checked([&](GError** error) { secret_item_delete_sync(item, nullptr, error); }));
      }
      return {};
    });
  }

 private:
  /// After a failure the connection is dropped, and a kept one is tried once more afresh: the
  /// service may have been restarted since.
  template <class Operation>
  std::invoke_result_t<Operation, SecretService*> with_service(Operation operation) {
    auto service = service_.lock();
    if (*service) {
      if (auto result = operation(service->get())) return result;
      service->reset();
    }
    Service fresh;
    TRY(checked([&](GError** error) {
      fresh.reset(secret_service_open_sync(SECRET_TYPE_SERVICE, nullptr,
                                           SECRET_SERVICE_OPEN_SESSION, nullptr, error));
    }));
    auto result = operation(fresh.get());
    if (result) *service = std::move(fresh);
    return result;
  }

  Guarded<Service> service_;  // Also keeps two threads from prompting the user at once.
};

}  // namespace

std::shared_ptr<Keychain> system_keychain() { return std::make_shared<SecretServiceKeychain>(); }

}  // namespace dorsk::platform
