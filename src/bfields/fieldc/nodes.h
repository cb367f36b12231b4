// The compiler's tree: one node class per kind of content, each with the six
// operations that the passes run over the tree.
#ifndef SKYDUEL_FIELDC_NODES_H
#define SKYDUEL_FIELDC_NODES_H

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "bfields/fieldc/updfile.h"
#include "bfields/fieldc/words.h"

class TokenInst
{
  public:
    DictEntry* name = nullptr;
    std::uint8_t tokencode;

    explicit TokenInst(std::uint8_t code) : tokencode(code)
    {
    }
    virtual ~TokenInst() = default;

    virtual void Print(UpdateFile* file, int depth);
    virtual void Resolve(int depth);
    virtual void Allocate(int depth);
    virtual void BinSave(UpdateFile* file, int depth);
    virtual TokenInst* FindCode(int code, int depth);
    virtual void CopyFrom(TokenInst* source);
};

class ChainInst : public TokenInst
{
  public:
    TokenInst* dataref = nullptr;

    explicit ChainInst(std::uint8_t code) : TokenInst(code)
    {
    }
    void Print(UpdateFile* file, int depth) override;
    void Resolve(int depth) override;
    void Allocate(int depth) override;
    void BinSave(UpdateFile* file, int depth) override;
    TokenInst* FindCode(int code, int depth) override;
    void CopyFrom(TokenInst* source) override;
};

class LinkInst : public TokenInst
{
  public:
    TokenInst* dataref = nullptr;
    LinkInst* next = nullptr;

    LinkInst() : TokenInst(T_linklist)
    {
    }
    void Print(UpdateFile* file, int depth) override;
    void Resolve(int depth) override;
    void Allocate(int depth) override;
    void BinSave(UpdateFile* file, int depth) override;
    TokenInst* FindCode(int code, int depth) override;
    void CopyFrom(TokenInst* source) override;
};

class IntInst : public TokenInst
{
  public:
    std::int32_t value = -1; // the magnitude when the code is T_negint

    IntInst() : TokenInst(T_int)
    {
    }
    void Print(UpdateFile* file, int depth) override;
    void Resolve(int) override
    {
    }
    void Allocate(int) override
    {
    }
    void BinSave(UpdateFile* file, int depth) override;
    TokenInst* FindCode(int code, int depth) override;
    void CopyFrom(TokenInst* source) override;
    // The number it stands for: a negative number's magnitude is taken as
    // unsigned, so that -2147483648 is one too.
    std::int64_t Wide() const
    {
        return tokencode == T_negint ? -static_cast<std::int64_t>(static_cast<std::uint32_t>(value)) : value;
    }
    // The number as 32 bits; one that does not fit is an error of the source.
    std::int32_t Signed() const;
};

class StringInst : public TokenInst
{
  public:
    StringInst(std::uint8_t code, DictEntry* entry) : TokenInst(code)
    {
        name = entry;
    }
    void Print(UpdateFile* file, int depth) override;
    void Resolve(int) override
    {
    }
    void Allocate(int) override
    {
    }
    void BinSave(UpdateFile* file, int depth) override;
    TokenInst* FindCode(int code, int depth) override;
};

class FileNameInst : public TokenInst
{
  public:
    DictEntry* dataref = nullptr; // the event that stands for the file
    IntInst* filenum = nullptr;   // none for a directory name

    FileNameInst() : TokenInst(T_fname)
    {
    }
    void Print(UpdateFile* file, int depth) override;
    void Resolve(int) override
    {
    }
    void Allocate(int depth) override;
    void BinSave(UpdateFile*, int) override
    {
    }
    TokenInst* FindCode(int, int) override
    {
        return nullptr;
    }
};

class TokeSpell : public TokenInst
{
  public:
    DictEntry* spelling[256] = {};

    TokeSpell() : TokenInst(T_sortentry)
    {
    }
    void Print(UpdateFile* file, int depth) override;
    void Resolve(int) override
    {
    }
    void Allocate(int) override
    {
    }
    void BinSave(UpdateFile* file, int depth) override;
    TokenInst* FindCode(int, int) override
    {
        return nullptr;
    }
    void CopyFrom(TokenInst* source) override;
};

// Nodes live until the run's state is reset.
std::vector<std::unique_ptr<TokenInst>>& NodeArena();
template <class T, class... A> T* NewNode(A&&... args)
{
    auto node = std::make_unique<T>(std::forward<A>(args)...);
    T* p = node.get();
    NodeArena().push_back(std::move(node));
    return p;
}
DictEntry* NewEntry();

// Collects a construct's fields into an element list.
class ListBuilder
{
  public:
    ListBuilder();
    void Append(TokenInst* node);
    ChainInst* Finish(std::uint8_t code, DictEntry* entry);
    bool Empty() const
    {
        return head->next == nullptr;
    }

  private:
    LinkInst* head;
    LinkInst* tail;
};

// A chain of one child.
ChainInst* NewChain(std::uint8_t code, TokenInst* child, DictEntry* entry = nullptr);
IntInst* NewInt(std::int32_t value, DictEntry* entry = nullptr);

// Counts the records a list writes: missing nodes, file names and levels
// write nothing; nested lists count by their elements.
int CountWritten(const LinkInst* list);

// State of the passes.
extern bool UndefinedSymbols;
extern int AutoNameCounter;
extern int CurrentItemKind;

void ResolveTarget(ChainInst* target);
// A new identifier node named by a new word, as a SetUID field makes it.
ChainInst* NewSetUID(DictEntry* entry);

// The build date written into battlefield headers, as "Oct 03 1997".
std::string BuildDateText();
void SaveBattleField(ChainInst* battlefield);

void ResetNodes();

#endif
