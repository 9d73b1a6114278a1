/*
 * Wraps the Firebird client library, loaded at run time, behind connections, transactions and
 * queries that throw Erreur when a call fails. Control runs downwards: a connection loads the
 * library and attaches, a transaction starts on that attachment, and a query prepares its text on
 * both, then gives its rows one at a time from a single buffer. Calls to the server go through a
 * Statut, whose error vector becomes a readable message with its codes. Interruption comes from
 * outside this path: flags set by another thread are checked before the next call, and a call
 * already running is cancelled.
 */
#include "db/Firebird.h"

#include "model/Csv.h"

#include <QScopeGuard>
#include <QStringDecoder>

#include <algorithm>
#include <cstring>
#include <deque>

using namespace Firebird;

namespace fb {

namespace {

// For the interfaces that are disposed of instead of reference-counted; the counted ones are held
// by Ref.
template <class I>
struct Jeter {
    void operator()(I* p) const { p->dispose(); }
};
using Tampon = std::unique_ptr<IXpbBuilder, Jeter<IXpbBuilder>>;
using Vecteur = std::unique_ptr<IStatus, Jeter<IStatus>>;

// Waits for a conflicting lock this long before giving up with the server's message.
constexpr int attenteVerrouSecondes = 10;

// The first entry that matches wins, whatever its case: with "server=alpha", the key Server gives
// "alpha". The equals sign belongs to the prefix, so a longer name that begins with the key does
// not match. A missing entry and one with no value both come back empty, and callers treat them
// alike.
QString valeurParametre(const QStringList& parametres, const QString& cle)
{
    const QString prefixe = cle + QLatin1Char('=');
    for (const QString& p : parametres) {
        if (p.startsWith(prefixe, Qt::CaseInsensitive))
            return p.mid(prefixe.size());
    }
    return {};
}

// Runs a call that releases the interface when it succeeds (detach, commit,
// close, free...); when it fails the interface is released all the same.
template <class I, class Appel>
void terminer(Ref<I>& ref, const Bibliotheque& bibliotheque, Appel&& appel)
{
    // A successful call has already given the interface up, so release() only forgets the pointer;
    // a reset() there would release it twice. After a failure the reference is still held, and
    // reset() drops it.
    try {
        Statut{bibliotheque}([&](auto s) { appel(ref.get(), s); });
        (void)ref.release();
    } catch (const Erreur&) {
        ref.reset();
        throw;
    }
}

// The next argument of a status vector: a counted string takes three words, the others two.
const intptr_t* argumentSuivant(const intptr_t* p) { return p + (*p == isc_arg_cstring ? 3 : 2); }

// A stack trace without the lines of EXECUTE BLOCK frames ("At block line: 1, col: 118").
QByteArray sansLesBlocs(const QByteArray& trace)
{
    QList<QByteArray> gardees;
    for (const QByteArray& ligne : trace.split('\n'))
        if (!ligne.startsWith("At block line:"))
            gardees << ligne;
    return gardees.join('\n');
}

// Takes a type without its nullable bit. Decimal numbers are stored under these same codes with a
// scale, so preparer() checks the scale as well.
bool estEntier(unsigned type)
{
    return type == SQL_SHORT || type == SQL_LONG || type == SQL_INT64;
}

// The connections of the process, for interrompreToutes().
std::mutex gardeConnexions;
// Raw pointers, read and changed under gardeConnexions. That lock is taken before a connection's
// m_garde and not while holding it: the reverse order could deadlock with interrompreToutes().
std::vector<Connexion*> connexions;
std::atomic<bool> toutesInterrompues{false};
// Being lock-free, the flag can be set where taking a mutex is forbidden, as in a signal handler;
// marquerToutesInterrompues() does nothing else.
static_assert(std::atomic<bool>::is_always_lock_free);

}  // namespace

Bibliotheque::Bibliotheque(const QString& chemin) : m_lib(chemin)
{
    if (!m_lib.load())
        throw Erreur(QStringLiteral("Impossible de charger la bibliothèque cliente Firebird (%1)").arg(m_lib.errorString()));
    using Fonction = IMaster* (*)();
    auto maitre = reinterpret_cast<Fonction>(m_lib.resolve("fb_get_master_interface"));
    if (!maitre)
        throw Erreur(QStringLiteral("La bibliothèque « %1 » n'est pas un client Firebird").arg(chemin));
    m_master = maitre();
    // Optional, unlike the master interface: without this function erreur() leaves the SQLSTATE
    // empty.
    m_sqlstate = reinterpret_cast<SqlState>(m_lib.resolve("fb_sqlstate"));

    // Signals are the program's to handle: on SIGINT or SIGTERM the library
    // would otherwise shut every connection down from a thread of its own.
    using Enregistrer = ISC_STATUS (*)(ISC_STATUS*, FB_SHUTDOWN_CALLBACK, int, void*);
    if (auto enregistrer = reinterpret_cast<Enregistrer>(m_lib.resolve("fb_shutdown_callback"))) {
        ISC_STATUS statut[ISC_STATUS_LENGTH] = {};
        // A non-zero answer at the confirmation stage vetoes the shutdown; for reasons other than
        // a signal, 0 lets it go on. The lambda captures nothing, as it must convert to a plain
        // function pointer.
        const auto refuserSurSignal = [](int raison, int, void*) { return raison == fb_shutrsn_signal ? 1 : 0; };
        enregistrer(statut, refuserSurSignal, fb_shut_confirmation, nullptr);
    }
}

Erreur Bibliotheque::erreur(IStatus* statut) const
{
    // The status again, its texts in UTF-8, for the formatting: the server
    // writes most of them in the connection's character set, ISO8859_1, but
    // the message an exception is raised with in UTF-8; and the client's own
    // repeat what it was given. Each is taken as UTF-8 when it is valid UTF-8.
    const auto enUtf8 = [](QByteArrayView octets) {
        // A Latin-1 "é" is the lone byte E9, which is not valid UTF-8: it is read as Latin-1 and
        // becomes C3 A9. Bytes already C3 A9 stay as they are. The decoding takes place when lu is
        // built, so hasError() means something only after that.
        QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
        const QString lu = utf8(octets);
        return (utf8.hasError() ? QString::fromLatin1(octets) : lu).toUtf8();
    };
    const intptr_t* vecteur = statut->getErrors();
    std::vector<intptr_t> copie;
    // The copied vector holds bare addresses into these arrays. A deque leaves its earlier
    // elements in place when it grows, so references to them stay good throughout the loop.
    std::deque<QByteArray> textes;  // where the copy's texts live
    QList<qint64> codes;
    for (const intptr_t* p = vecteur; *p != isc_arg_end;) {
        // A stack trace is a code followed by its text, handled as one unit. When only block
        // frames were in it, code and text are both dropped, since a code left alone would be
        // formatted without its argument.
        if (p[0] == isc_arg_gds && p[1] == isc_stack_trace && (p[2] == isc_arg_string || p[2] == isc_arg_cstring)) {
            const QByteArray trace = p[2] == isc_arg_string
                                         ? QByteArray(reinterpret_cast<const char*>(p[3]))
                                         : QByteArray(reinterpret_cast<const char*>(p[4]), qsizetype(p[3]));
            const QByteArray& gardee = textes.emplace_back(enUtf8(sansLesBlocs(trace)));
            if (!gardee.isEmpty()) {
                codes << isc_stack_trace;
                copie.insert(copie.end(), {isc_arg_gds, isc_stack_trace, isc_arg_string,
                                           reinterpret_cast<intptr_t>(gardee.constData())});
            }
            // Skips the two words of the code, then the text: four words in all for a plain
            // string, five for a counted one.
            p = argumentSuivant(p + 2);
            continue;
        }
        const intptr_t type = *p++;
        copie.push_back(type);
        switch (type) {
        case isc_arg_cstring: {  // its length, then its address
            const QByteArray& t = textes.emplace_back(enUtf8(QByteArrayView(reinterpret_cast<const char*>(p[1]), p[0])));
            // The length is that of the converted text, which may have grown: one byte of Latin-1
            // can take two in UTF-8.
            copie.insert(copie.end(), {intptr_t(t.size()), reinterpret_cast<intptr_t>(t.constData())});
            p += 2;
            break;
        }
        case isc_arg_string:
        case isc_arg_interpreted:
        case isc_arg_sql_state: {
            const char* c = reinterpret_cast<const char*>(*p++);
            copie.push_back(reinterpret_cast<intptr_t>(textes.emplace_back(enUtf8(QByteArrayView(c))).constData()));
            break;
        }
        case isc_arg_gds:
            // Codes are gathered for the exception, which liaisonPerdue() later searches; the
            // value itself is then copied like any other plain argument.
            codes << *p;
            [[fallthrough]];
        default:
            copie.push_back(*p++);
        }
    }
    Vecteur lisible(m_master->getStatus());
    // The copy carries no isc_arg_end of its own, hence the explicit length.
    lisible->setErrors2(unsigned(copie.size()), copie.data());
    char texte[4096];
    m_master->getUtilInterface()->formatStatus(texte, sizeof texte, lisible.get());

    char sqlstate[6] = {};
    // Asked of the server's own vector, not of the copy. The buffer holds the five characters of a
    // SQLSTATE and the closing zero.
    if (m_sqlstate)
        m_sqlstate(sqlstate, vecteur);
    return Erreur(QString::fromUtf8(texte), std::move(codes), QString::fromLatin1(sqlstate));
}

// Changes the wording only: the codes and SQLSTATE are carried over, so liaisonPerdue() still
// answers as it did for the cause. A cause that is not an Erreur has none to carry, and only the
// text remains.
Erreur reformulee(const QString& texte, const std::exception& cause)
{
    const auto* erreur = dynamic_cast<const Erreur*>(&cause);
    return erreur ? Erreur(texte, erreur->codes(), erreur->sqlstate()) : Erreur(texte);
}

// One of these codes anywhere among those of the error is enough, since the server may report
// several for one failure.
bool Erreur::liaisonPerdue() const
{
    for (qint64 code : {isc_network_error, isc_net_read_err, isc_net_write_err, isc_lost_db_connection, isc_conn_lost,
                        isc_att_shutdown, isc_shutdown})
        if (contient(code))
            return true;
    return false;
}

Statut::Statut(const Bibliotheque& bibliotheque)
    : m_bibliotheque(bibliotheque), m_enveloppe(bibliotheque.master()->getStatus())
{
}

Statut::~Statut() { m_enveloppe.dispose(); }

// The server and the database joined as the client library expects: "srv" and "base.fdb" give
// "srv:base.fdb". Without a server, the database alone makes a local attachment.
QString Connexion::cible(const QStringList& parametres)
{
    const QString serveur = valeurParametre(parametres, QStringLiteral("Server"));
    const QString base = valeurParametre(parametres, QStringLiteral("Database"));
    return serveur.isEmpty() ? base : serveur + QLatin1Char(':') + base;
}

Connexion::Connexion()
{
    const std::lock_guard garde(gardeConnexions);
    connexions.push_back(this);
}

Connexion::~Connexion()
{
    // The detach comes before gardeConnexions is taken, as it may wait on the server and would
    // hold up interrompreToutes(). The connection then leaves the list before its members are
    // destroyed, so nobody can reach it half gone.
    try {
        fermer();
    } catch (const Erreur&) {
        // The handle is released by fermer(); nobody is left to tell.
    }
    const std::lock_guard garde(gardeConnexions);
    std::erase(connexions, this);
}

void Connexion::interrompre()
{
    // Set before the attachment is looked at: if the connection is still opening, there is nothing
    // to cancel yet, but the first use of the new attachment is refused.
    m_interrompue = true;
    const std::lock_guard garde(m_garde);
    if (!m_attachement)
        return;
    // Fails when nothing runs: the next call sees the flag.
    Vecteur statut(m_bibliotheque->master()->getStatus());
    // A bare wrapper, not a Statut: it records the failure of the cancel without throwing. The
    // status is also this call's own, as another thread may be using the query's.
    CheckStatusWrapper enveloppe(statut.get());
    m_attachement->cancelOperation(&enveloppe, fb_cancel_raise);
}

void Connexion::marquerToutesInterrompues() noexcept { toutesInterrompues = true; }

void Connexion::interrompreToutes()
{
    marquerToutesInterrompues();
    const std::lock_guard garde(gardeConnexions);
    for (Connexion* c : connexions)
        c->interrompre();
}

// Throws with the code and SQLSTATE the server gives for a cancelled statement, so that a caller
// handles both kinds of interruption in the same way.
void Connexion::verifierNonInterrompue() const
{
    if (m_interrompue || toutesInterrompues)
        throw Erreur(QStringLiteral("Opération interrompue : le programme s'arrête"), {isc_cancelled},
                     QStringLiteral("HY008"));
}

// Copies are taken because fermer() clears both members. Closing here, and not leaving it to
// ouvrir(), keeps a failed detach from preventing the new attachment.
void Connexion::rouvrir()
{
    const QString chemin = m_cheminBibliotheque;
    const QStringList parametres = m_parametres;
    try {
        fermer();
    } catch (const Erreur&) {
        // A lost link fails the detach; the handle is released all the same.
    }
    ouvrir(chemin, parametres);
}

void Connexion::ouvrir(const QString& cheminBibliotheque, const QStringList& parametres)
{
    {
        // Copied first: fermer() forgets the members they may be.
        QString chemin = cheminBibliotheque;
        QStringList p = parametres;
        fermer();
        // Stored before anything is attempted, so a failed opening still leaves rouvrir() what it
        // needs to try again.
        m_cheminBibliotheque = std::move(chemin);
        m_parametres = std::move(p);
    }
    verifierNonInterrompue();
    if (!m_bibliotheque)
        m_bibliotheque = std::make_unique<Bibliotheque>(m_cheminBibliotheque);
    IMaster* m = m_bibliotheque->master();
    Statut st(*m_bibliotheque);

    Tampon dpb(st([&](auto s) { return m->getUtilInterface()->getXpbBuilder(s, IXpbBuilder::DPB, nullptr, 0); }));
    const auto ajouter = [&](unsigned char balise, const QString& valeur) {
        const QByteArray octets = valeur.toUtf8();
        st([&](auto s) { dpb->insertString(s, balise, octets.constData()); });
    };
    ajouter(isc_dpb_user_name, valeurParametre(m_parametres, QStringLiteral("User_Name")));
    ajouter(isc_dpb_password, valeurParametre(m_parametres, QStringLiteral("Password")));
    ajouter(isc_dpb_lc_ctype, valeurParametre(m_parametres, QStringLiteral("CharacterSet")));
    st([&](auto s) { dpb->insertInt(s, isc_dpb_connect_timeout, int(m_attenteOuverture.count())); });
    const QString role = valeurParametre(m_parametres, QStringLiteral("RoleName"));
    if (!role.isEmpty())
        ajouter(isc_dpb_sql_role_name, role);
    // The attachment's own lines of firebird.conf. A server that refuses a
    // remote attachment must have the last word: the client would otherwise
    // go on to its embedded engine, whose failure (a lock folder it may not
    // write, as a user beside the system's service) would replace the server's.
    QStringList configuration;
    // Left out without a server, since a local database needs the client's embedded engine.
    if (!valeurParametre(m_parametres, QStringLiteral("Server")).isEmpty())
        configuration << QStringLiteral("Providers = Remote");
    const QString chiffrement = valeurParametre(m_parametres, QStringLiteral("WireCrypt"));
    if (!chiffrement.isEmpty())
        configuration << QStringLiteral("WireCrypt = ") + chiffrement;
    if (!configuration.isEmpty())
        ajouter(isc_dpb_config, configuration.join(QLatin1Char('\n')));

    Ref<IProvider> fournisseur(m->getDispatcher());
    const QByteArray chemin = cible(m_parametres).toLocal8Bit();
    const Reperage reperage(valeurParametre(m_parametres, QStringLiteral("Server")));
    Ref<IAttachment> attachement(st([&](auto s) {
        return fournisseur->attachDatabase(s, chemin.constData(), dpb->getBufferLength(s), dpb->getBuffer(s));
    }));
    std::chrono::microseconds allerRetour{0};
    if (!valeurParametre(m_parametres, QStringLiteral("Server")).isEmpty()) {
        // The shortest of three pings, so that one slow answer does not count: 900, 400 and 650
        // microseconds give 400. Without a server it stays at zero.
        allerRetour = std::chrono::microseconds::max();
        for (int i = 0; i < 3; ++i) {
            const auto debut = std::chrono::steady_clock::now();
            st([&](auto s) { attachement->ping(s); });
            allerRetour = std::min(allerRetour, std::chrono::duration_cast<std::chrono::microseconds>(
                                                    std::chrono::steady_clock::now() - debut));
        }
    }
    // Nothing is stored until all of the above has succeeded; a failed ping lets the local
    // reference go and leaves the connection closed. The lock makes the attachment and its socket
    // appear together to interrompre() and couper().
    const std::lock_guard garde(m_garde);
    m_attachement = std::move(attachement);
    m_prise = reperage.prise();
    m_coupee = false;
    m_allerRetour = allerRetour;
}

void Connexion::fermer()
{
    m_cheminBibliotheque.clear();
    m_parametres.clear();
    // Out of interrompre()'s reach before the detach, which may wait on the
    // server; the socket stays within couper()'s until the detach returns.
    Ref<IAttachment> attachement;
    {
        const std::lock_guard garde(m_garde);
        attachement = std::move(m_attachement);
    }
    const auto oublierPrise = qScopeGuard([this] {
        const std::lock_guard garde(m_garde);
        m_prise = Prise();
    });
    if (!attachement)
        return;
    try {
        terminer(attachement, bibliotheque(), [](IAttachment* a, auto s) { a->detach(s); });
    } catch (const Erreur&) {
        // After couper() the detach is bound to meet a dead link, so its failure is not reported.
        // Any other failure reaches the caller, with the handle already released by terminer().
        if (!m_coupee)
            throw;
    }
}

// Meant for another thread while a call is blocked: ouvrir() and fermer() do not hold m_garde
// while they wait for the attach or the detach. Returns false when there is no socket to cut.
bool Connexion::couper()
{
    const std::lock_guard garde(m_garde);
    if (!m_prise)
        return false;
    // Before the cut: the call it fails may ask at once.
    m_coupee = true;
    return m_prise.couper();
}

// Throws only while no library has been loaded. fermer() leaves the library in place, and needs it
// for the detach itself.
const Bibliotheque& Connexion::bibliotheque() const
{
    if (!m_bibliotheque)
        throw Erreur(QStringLiteral("Aucune connexion à la base de données"));
    return *m_bibliotheque;
}

IAttachment* Connexion::attachement() const
{
    verifierNonInterrompue();
    if (!m_attachement)
        throw Erreur(QStringLiteral("Aucune connexion à la base de données"));
    return m_attachement.get();
}

// A snapshot sees one state of the database from start to end. The other modes see what others
// have committed in the meantime, and read the last committed version of a row being changed; a
// writer that waited for a lock thus works on what the other one left.
void Transaction::demarrer()
{
    if (m_transaction)
        throw Erreur(QStringLiteral("Une transaction est déjà active"));
    IAttachment* att = m_connexion.attachement();
    IMaster* m = m_connexion.bibliotheque().master();
    Statut st(m_connexion.bibliotheque());
    Tampon tpb(st([&](auto s) { return m->getUtilInterface()->getXpbBuilder(s, IXpbBuilder::TPB, nullptr, 0); }));
    st([&](auto s) {
        tpb->insertTag(s, m_mode == Mode::Ecriture ? isc_tpb_write : isc_tpb_read);
        if (m_mode == Mode::Instantane) {
            tpb->insertTag(s, isc_tpb_concurrency);
        } else {
            tpb->insertTag(s, isc_tpb_read_committed);
            tpb->insertTag(s, isc_tpb_rec_version);
        }
        // The timeout qualifies the wait: a conflicting lock is neither refused at once nor waited
        // for without end.
        tpb->insertTag(s, isc_tpb_wait);
        tpb->insertInt(s, isc_tpb_lock_timeout, attenteVerrouSecondes);
    });
    m_transaction.reset(st([&](auto s) { return att->startTransaction(s, tpb->getBufferLength(s), tpb->getBuffer(s)); }));
}

void Transaction::valider()
{
    // On failure the transaction stays active so that the caller can roll it back.
    m_connexion.verifierNonInterrompue();
    // Not through terminer(), which would drop the transaction on a failure and leave nothing to
    // roll back.
    Statut{m_connexion.bibliotheque()}([&](auto s) { handle()->commit(s); });
    (void)m_transaction.release();
}

void Transaction::annuler()
{
    handle();  // throws when no transaction is active
    terminer(m_transaction, m_connexion.bibliotheque(), [](ITransaction* t, auto s) { t->rollback(s); });
}

// For clean-up paths: does nothing without a transaction, and a failed rollback does not hide the
// error that led here.
void Transaction::abandonner() noexcept
{
    if (!m_transaction)
        return;
    try {
        annuler();
    } catch (const Erreur&) {
        // Already released; the server drops the transaction with the connection.
    }
}

ITransaction* Transaction::handle() const
{
    if (!m_transaction)
        throw Erreur(QStringLiteral("Aucune transaction active"));
    return m_transaction.get();
}

const Bibliotheque& Requete::bibliotheque() const { return m_transaction.connexion().bibliotheque(); }

void Requete::definirSql(const Sql& sql)
{
    // ouvrir() and executer() prepare only when no statement is held, so keeping the old one would
    // run the old text. The new text is not sent until then.
    if (m_instruction)
        liberer();
    m_sql = sql.texte();
}

void Requete::preparer()
{
    if (m_instruction)
        liberer();
    IAttachment* att = m_transaction.connexion().attachement();
    ITransaction* tra = m_transaction.handle();
    Statut st(bibliotheque());
    const QByteArray sql = m_sql.toLatin1();
    m_instruction.reset(st([&](auto s) {
        return att->prepare(s, tra, 0, sql.constData(), SQL_DIALECT_V6, IStatement::PREPARE_PREFETCH_METADATA);
    }));

    Ref<IMessageMetadata> sortie(st([&](auto s) { return m_instruction->getOutputMetadata(s); }));
    const unsigned nombre = st([&](auto s) { return sortie->getCount(s); });
    m_colonnes.clear();
    if (nombre == 0)
        return;

    // Built from the statement's own description, then altered so that rows arrive in two forms
    // only, 64-bit integers and counted strings; the conversion is left to Firebird.
    Ref<IMetadataBuilder> format(st([&](auto s) { return sortie->getBuilder(s); }));
    for (unsigned i = 0; i < nombre; ++i) {
        st([&](auto s) {
            // The lowest bit of a type only says that the column may be null. It is cleared to
            // compare, and set again by the + 1 below so that nulls can be reported.
            const unsigned type = sortie->getType(s, i) & ~1u;
            // A NUMERIC(9,2) is stored as an integer with scale -2: it fails this test and arrives
            // as text such as "12.34", not as 1234.
            if (estEntier(type) && sortie->getScale(s, i) == 0) {
                format->setType(s, i, SQL_INT64 + 1);
                format->setLength(s, i, sizeof(ISC_INT64));
                format->setScale(s, i, 0);
            } else if (type == SQL_TEXT || type == SQL_VARYING) {
                format->setType(s, i, SQL_VARYING + 1);
            } else {
                format->setType(s, i, SQL_VARYING + 1);
                format->setLength(s, i, 64);
                format->setCharSet(s, i, 0);  // NONE: digits and punctuation only
            }
        });
    }
    m_format.reset(st([&](auto s) { return format->getMetadata(s); }));
    for (unsigned i = 0; i < nombre; ++i) {
        st([&](auto s) {
            // Offsets come from the altered format, not from the statement's, because the new
            // types and lengths move the fields.
            m_colonnes.push_back({QByteArray(sortie->getAlias(s, i)), m_format->getType(s, i) & ~1u,
                                  m_format->getOffset(s, i), m_format->getNullOffset(s, i)});
        });
    }
    m_tampon.assign(st([&](auto s) { return m_format->getMessageLength(s); }), 0);
}

// Leaves the query on its first row, or at the end when there is none, which is why callers loop
// with the test before suivant(). A statement still held from an earlier opening is used again
// without being prepared.
void Requete::ouvrir()
{
    m_transaction.connexion().verifierNonInterrompue();
    if (!m_instruction)
        preparer();
    ITransaction* tra = m_transaction.handle();
    Statut st(bibliotheque());
    m_curseur.reset(st([&](auto s) { return m_instruction->openCursor(s, tra, nullptr, nullptr, m_format.get(), 0); }));
    // One status serves all the fetches of the cursor, instead of a new one for each row.
    m_statutLecture.emplace(bibliotheque());
    // Must precede suivant(), which returns at once when the end is marked.
    m_fin = false;
    suivant();
}

void Requete::suivant()
{
    if (!m_curseur || m_fin)
        return;
    // Most rows come from the client's buffer, out of reach of a cancel.
    m_transaction.connexion().verifierNonInterrompue();
    // Each fetch overwrites the row before it. A failed fetch throws, so a result other than
    // RESULT_OK here means that the rows are finished.
    m_fin = (*m_statutLecture)([&](auto s) { return m_curseur->fetchNext(s, m_tampon.data()); }) != IStatus::RESULT_OK;
}

void Requete::fermer()
{
    // Marked first, so that verifierLigne() refuses the old row still in the buffer. The statement
    // is kept, ready for another opening.
    m_fin = true;
    m_statutLecture.reset();
    if (m_curseur)
        terminer(m_curseur, bibliotheque(), [](IResultSet* r, auto s) { r->close(s); });
}

// The cursor goes before the statement it was opened on. If closing it throws, the statement is
// still held: abandonner() is the way to drop everything regardless.
void Requete::liberer()
{
    fermer();
    m_colonnes.clear();
    m_format.reset();
    if (m_instruction)
        terminer(m_instruction, bibliotheque(), [](IStatement* i, auto s) { i->free(s); });
}

void Requete::executer()
{
    m_transaction.connexion().verifierNonInterrompue();
    if (!m_instruction)
        preparer();
    ITransaction* tra = m_transaction.handle();
    Statut{bibliotheque()}([&](auto s) { m_instruction->execute(s, tra, nullptr, nullptr, nullptr, nullptr); });
}

void Requete::abandonner() noexcept
{
    try {
        liberer();
    } catch (const Erreur&) {
        // liberer() has released the handles before throwing.
    }
    // When closing the cursor fails, liberer() stops before it frees the statement; these resets
    // drop whatever is left.
    m_curseur.reset();
    m_instruction.reset();
}

// Compares aliases without regard to case, and the first match wins. The columns are known only
// once the statement has been prepared.
int Requete::indice(const char* nom) const
{
    for (size_t i = 0; i < m_colonnes.size(); ++i) {
        if (qstricmp(m_colonnes[i].nom.constData(), nom) == 0)
            return int(i);
    }
    throw Erreur(QStringLiteral("Colonne inconnue : %1").arg(QLatin1String(nom)));
}

void Requete::verifierLigne(int colonne) const
{
    if (m_fin)
        throw Erreur(QStringLiteral("Aucune ligne courante"));
    if (colonne < 0 || size_t(colonne) >= m_colonnes.size())
        throw Erreur(QStringLiteral("Colonne inexistante : %1").arg(colonne));
}

bool Requete::estNul(int colonne) const
{
    verifierLigne(colonne);
    short nul;
    // Copied out because the buffer is plain bytes; any value but zero marks a null.
    std::memcpy(&nul, m_tampon.data() + m_colonnes[colonne].decalageNul, sizeof nul);
    return nul != 0;
}

// A null reads as 0, so a caller for whom the two differ asks estNul() first, as
// configurationEnCours() does. A decimal or date column throws, since preparer() has it delivered
// as text.
qint64 Requete::entier(int colonne) const
{
    if (estNul(colonne))
        return 0;
    const Colonne& c = m_colonnes[colonne];
    if (c.type != SQL_INT64)
        throw Erreur(QStringLiteral("La colonne %1 n'est pas un entier").arg(QString::fromLatin1(c.nom)));
    ISC_INT64 valeur;
    std::memcpy(&valeur, m_tampon.data() + c.decalage, sizeof valeur);
    return valeur;
}

QString Requete::texte(int colonne) const
{
    if (estNul(colonne))
        return {};
    const Colonne& c = m_colonnes[colonne];
    if (c.type == SQL_INT64)
        return QString::number(entier(colonne));
    // A counted string is a two-byte length followed by its bytes, with no closing zero to rely
    // on: "abc" is the number 3, then three bytes.
    unsigned short longueur;
    std::memcpy(&longueur, m_tampon.data() + c.decalage, sizeof longueur);
    // The connection's character set is ISO8859_1, one byte per character;
    // the workstations' Windows programs store their typography in 0x80-0x9F.
    return csv::depuisWindows1252(
        QByteArrayView(reinterpret_cast<const char*>(m_tampon.data() + c.decalage + sizeof longueur), longueur));
}

}  // namespace fb
