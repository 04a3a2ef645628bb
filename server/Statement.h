#pragma once

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace kanafall::server {

// Thrown for any database failure; request handlers turn it into an internal-error answer.
class DbError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// A conflict the database resolved by aborting one side (a serialisation failure or a deadlock):
// the whole transaction may be run again.
class DbConflict : public DbError {
  public:
    using DbError::DbError;
};

// The connection itself failed (the database restarted, the network went): the connection is
// dropped, and a request that cannot have changed anything may be tried again on a fresh one.
class DbConnectionLost : public DbError {
  public:
    using DbError::DbError;
};

// What a database's statement does; each store implements it.
class StatementBackend {
  public:
    virtual ~StatementBackend() = default;
    virtual void Bind(int index, int64_t value) = 0;
    virtual void Bind(int index, std::string_view text) = 0;
    virtual void BindBlob(int index, const void* data, size_t size) = 0;
    virtual void BindNull(int index) = 0;
    virtual bool Step() = 0;
    // Runs to the end and makes the statement ready to be bound and run again; the rows changed.
    virtual int64_t Run() = 0;
    // Ready to be bound and run again, the rows not read dropped.
    virtual void Reset() = 0;
    virtual int64_t Int(int column) const = 0;
    virtual std::string Text(int column) const = 0;
    virtual std::vector<unsigned char> Blob(int column) const = 0;
    virtual bool IsNull(int column) const = 0;
};

// One prepared statement, parameters numbered from 1 as ?1, ?2, … in the SQL. Values only ever
// reach SQL through Bind, never through the text.
class Statement {
  public:
    explicit Statement(std::unique_ptr<StatementBackend> backend) : backend(std::move(backend)) {}

    Statement& Bind(int index, int64_t value) {
        backend->Bind(index, value);
        return *this;
    }
    Statement& Bind(int index, std::string_view text) {
        backend->Bind(index, text);
        return *this;
    }
    Statement& BindBlob(int index, const void* data, size_t size) {
        backend->BindBlob(index, data, size);
        return *this;
    }
    Statement& BindNull(int index) {
        backend->BindNull(index);
        return *this;
    }

    // Advances to the next row; false once the statement is done.
    bool Step() { return backend->Step(); }
    // Runs a statement that returns no rows; it can then be bound and run again. The rows changed.
    int64_t Run() { return backend->Run(); }
    // Ends a statement whose rows were not all read (an INSERT … RETURNING), so it can run again.
    void Reset() { backend->Reset(); }

    int64_t Int(int column) const { return backend->Int(column); }
    std::string Text(int column) const { return backend->Text(column); }
    std::vector<unsigned char> Blob(int column) const { return backend->Blob(column); }
    bool IsNull(int column) const { return backend->IsNull(column); }

  private:
    std::unique_ptr<StatementBackend> backend;
};

}  // namespace kanafall::server
